// The link-dump reader on arbitrary bytes: the input is cut into datagrams at the separator
// "\xFF\xFENLDG" (so that multi-part dumps are reached), each datagram read in turn, and the
// links found are turned into table rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/linux/link_dump.h"
#include "platform/linux/link_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pv::linuxnet;
    static constexpr std::string_view kSeparator("\xFF\xFENLDG", 6);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TLinkDumpParser parser(1);
    std::size_t start = 0;
    while (start <= input.size() && parser.State() == TDumpState::More) {
        std::size_t end = input.find(kSeparator, start);
        if (end == std::string_view::npos) end = input.size();
        parser.Feed(std::span<const std::uint8_t>(data + start, end - start));
        start = end + kSeparator.size();
    }
    std::vector<TLinkDetails> details(parser.Links().size());
    const std::vector<pv::TGuid> keys = BuildKeys(parser.Links(), details);
    if (keys.size() != parser.Links().size()) __builtin_trap();
    pv::TMibIfRow2 row;
    for (std::size_t i = 0; i < parser.Links().size(); ++i) {
        const TLinkRecord& link = parser.Links()[i];
        if (!IsValidInterfaceName(link.Name)) __builtin_trap();
        FillRow(link, details[i], 0, row);
        if (row.Alias.back() != 0 || row.Description.back() != 0) __builtin_trap();
    }
    return 0;
}
