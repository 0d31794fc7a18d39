// Prints the datagrams of one link dump of the current network namespace, one hexadecimal line per
// datagram, behind a comment line: the form of the recorded dumps under tests/linux/dumps.
//   record_link_dump [COMMENT]
#include <cstdio>
#include <string>

#include "platform/linux/route_socket.h"

int main(int argc, char** argv) {
    using namespace pv::linuxnet;
    TRouteSocket socket;
    std::string lines;
    socket.OnDatagram = [&lines](std::span<const std::uint8_t> datagram) {
        static constexpr char kHex[] = "0123456789abcdef";
        for (const std::uint8_t b : datagram) {
            lines += kHex[b >> 4];
            lines += kHex[b & 0xF];
        }
        lines += '\n';
    };
    TLinkDumpParser parser;
    if (const int error = socket.DumpLinks(parser)) {
        std::fprintf(stderr, "record_link_dump: the dump failed (errno %d)\n", error);
        return 1;
    }
    std::printf("# %s\n%s", argc > 1 ? argv[1] : "link dump", lines.c_str());
    return 0;
}
