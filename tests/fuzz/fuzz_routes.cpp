// The route reader on arbitrary bytes: the input is cut into datagrams at the separator
// "\xFF\xFENLDG"; each is read as part of a dump and as a notification. Every link found must be
// one a default route could name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/linux/route_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pv::linuxnet;
    static constexpr std::string_view kSeparator("\xFF\xFENLDG", 6);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TRouteDumpParser parser(1);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find(kSeparator, start);
        if (end == std::string_view::npos) end = input.size();
        const std::span<const std::uint8_t> datagram(data + start, end - start);
        parser.Feed(datagram);
        (void)NotificationMayChangeDefaultRoutes(datagram);
        start = end + kSeparator.size();
    }
    for (const auto& [link, internet] : parser.Links())
        if (link <= 0 || (!internet.Ipv4 && !internet.Ipv6)) __builtin_trap();
    if ((parser.State() == TDumpState::Failed) != (parser.Error() != 0)) __builtin_trap();
    return 0;
}
