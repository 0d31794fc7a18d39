#pragma once
// The interface table of a Linux system, read once per period: a link dump from the kernel, and
// per link what sysfs and udev add, as rows of the program's interface table.
//
// The platform's interface-table service hands these rows to the program as it hands over the IP
// Helper's on Windows. Read runs on the timer's thread; one reader serves one thread.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/if_table.h"
#include "platform/linux/link_dump.h"
#include "platform/linux/link_facts.h"
#include "platform/linux/link_rows.h"
#include "platform/linux/route_socket.h"

namespace pv::linuxnet {

class TLinkTable {
public:
    TLinkTable(ILinkDumpSource& source, ILinkFacts& facts) : Source_(source), Facts_(facts) {}

    // Reads the table into `rows` (in the kernel's order, by index): 0 on success, else the errno
    // of the failed dump, and `rows` stays as it was. A dump the kernel marks as interrupted by a
    // change of the table is read once more; a second interrupted one is taken as it is.
    int Read(std::vector<TMibIfRow2>& rows);

    // The links of the last successful read, with their packet counters, in the order of the rows.
    const std::vector<TLinkRecord>& Links() const { return Links_; }

private:
    // Whether the link's speed is worth reading: false for the loopback and a link without carrier.
    static bool MayHaveSpeed(const TLinkRecord& link);
    const TLinkDetails& DetailsOf(const TLinkRecord& link);

    ILinkDumpSource& Source_;
    ILinkFacts& Facts_;
    TLinkDumpParser Parser_;
    std::vector<TLinkRecord> Links_;
    // What does not change while a link keeps its index and name, read once per link.
    struct TCachedDetails {
        std::string Name;
        TLinkDetails Details;
        std::uint64_t LastRead = 0;
    };
    std::unordered_map<std::int32_t, TCachedDetails> Details_;
    std::uint64_t Reads_ = 0;
};

}  // namespace pv::linuxnet
