// The floor under the tick: how long reading the interface table takes (GetIfTable2 and
// FreeMibTable), timed with QueryPerformanceCounter over many calls. bench/measure.sh runs it under
// Wine. Usage: iftable_floor.exe [batches] [calls per batch]
// Prints one line: rows, the rows whose media state is known (what a monitor copies: Wine keeps a row
// of unknown state for every interface that ever existed), batches, calls, and the median, lowest
// and highest time per call (µs).
#include <winsock2.h>
#include <windows.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    const long batches = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 21;
    const long calls = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 200;
    if (batches < 1 || calls < 1) {
        std::fprintf(stderr, "usage: iftable_floor.exe [batches>=1] [calls>=1]\n");
        return 2;
    }
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);

    ULONG rows = 0;
    ULONG known = 0;
    std::vector<double> perCall;
    for (long b = 0; b < batches; ++b) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        for (long c = 0; c < calls; ++c) {
            PMIB_IF_TABLE2 table = nullptr;
            if (GetIfTable2(&table) != NO_ERROR || !table) {
                std::fprintf(stderr, "GetIfTable2 failed\n");
                return 1;
            }
            rows = table->NumEntries;
            known = 0;
            for (ULONG i = 0; i < rows; ++i) known += table->Table[i].MediaConnectState != MediaConnectStateUnknown;
            FreeMibTable(table);
        }
        QueryPerformanceCounter(&end);
        perCall.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                          static_cast<double>(freq.QuadPart) / static_cast<double>(calls));
    }
    std::sort(perCall.begin(), perCall.end());
    std::printf("rows=%lu known=%lu batches=%ld calls=%ld median_us=%.2f min_us=%.2f max_us=%.2f\n", rows, known, batches,
                calls, perCall[perCall.size() / 2], perCall.front(), perCall.back());
    return 0;
}
