#pragma once
// The machine's key of TCP/IP interfaces on Linux: every link but the loopback is an IP interface,
// and its subkey is named after its key. Any other key does not exist.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/if_table.h"
#include "platform/linux/ip_helper.h"
#include "platform/registry.h"

namespace pv::linuxnet {

// Registry paths compare without regard to the case of ASCII letters.
bool SameRegistryPath(std::u16string_view a, std::u16string_view b);

class TLinkRegistryReader : public IRegistryReader {
public:
    // `makeReader` makes the reader of a table of its own, for a list asked for before any table
    // was read; it lives only until that read succeeds.
    using TReaderFactory = std::function<std::unique_ptr<TLinkReader>()>;
    explicit TLinkRegistryReader(TLinkKeyList& keys, TReaderFactory makeReader = &TLinkReader::System)
        : Keys_(keys), MakeReader_(std::move(makeReader)) {}

    // The keys of the newest table's IP interfaces, in the table's order; false when the table
    // cannot be read.
    bool SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) override;

private:
    bool ReadKeys(std::vector<TGuid>& keys);

    TLinkKeyList& Keys_;
    const TReaderFactory MakeReader_;
    std::mutex Lock_;
    std::unique_ptr<TLinkReader> Reader_;
};

}  // namespace pv::linuxnet
