#pragma once
// The interface-table service on Linux: GetIfTable2 reads the table through a TLinkTable (one link
// dump over a kept route socket, and the system's link facts) and hands its rows out as a table of
// their own; the keys of each table read are kept for the list of IP interfaces.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/if_table.h"
#include "platform/iphlpapi.h"
#include "platform/linux/link_facts.h"
#include "platform/linux/link_table.h"
#include "platform/linux/route_socket.h"

namespace pv::linuxnet {

// The keys of the IP interfaces (every link but the loopback) of the newest table read, shared by
// the thread that reads the table (the timer's) and the one that lists the keys (the main thread).
// Under the lock only the key vectors are swapped or copied, never a system call.
class TLinkKeyList {
public:
    // Takes the keys of `rows` as the newest.
    void Publish(const std::vector<TMibIfRow2>& rows);
    // The newest keys; false (and `keys` untouched) while no table was read.
    bool Newest(std::vector<TGuid>& keys) const;

private:
    mutable std::mutex Lock_;
    std::vector<TGuid> Keys_;
    bool Read_ = false;
};

// The keys of the process's tables: what the interface-table service reads, the key list serves.
TLinkKeyList& SystemLinkKeys();

// One reader of the table: a dump source, the link facts and the table built from both. Not shared
// between threads by itself; its owner guards it.
struct TLinkReader {
    TLinkReader(std::unique_ptr<ILinkDumpSource> source, std::unique_ptr<ILinkFacts> facts)
        : Source(std::move(source)), Facts(std::move(facts)), Table(*Source, *Facts) {}
    // The running system's: a route socket, opened at the first read and kept, and sysfs.
    static std::unique_ptr<TLinkReader> System();

    std::unique_ptr<ILinkDumpSource> Source;
    std::unique_ptr<ILinkFacts> Facts;
    TLinkTable Table;
};

// One load of the service: both entry points are there. GetIfTable2 may be called from any thread;
// the reader is guarded, so calls from two threads take turns.
class TLinkIpHelperLibrary : public IIpHelperLibrary {
public:
    TLinkIpHelperLibrary(std::unique_ptr<TLinkReader> reader, TLinkKeyList& keys) : Reader_(std::move(reader)), Keys_(keys) {}

    bool HasGetIfTable2() const override { return true; }
    bool HasFreeMibTable() const override { return true; }
    // 0 and a table of its own, or the errno of the failed read and no table.
    std::uint32_t GetIfTable2(RawIfTable*& table) override;
    void FreeMibTable(RawIfTable* table) override;
    std::uint32_t RowCount(const RawIfTable* table) override;
    // A row past the end (or of no table) reads as a cleared row: its media state is unknown, so
    // the program never takes it for an interface.
    void ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) override;

private:
    std::mutex Lock_;
    const std::unique_ptr<TLinkReader> Reader_;
    TLinkKeyList& Keys_;
};

class TLinkIpHelper : public IIpHelper {
public:
    std::unique_ptr<IIpHelperLibrary> Load() override;
};

}  // namespace pv::linuxnet
