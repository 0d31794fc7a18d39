#pragma once
// The bytes of the C++ heap that are live right now: every global operator new and delete of this
// test program is counted (live_heap.cpp replaces them). Memory taken with malloc directly, as C
// libraries do, is not counted.
#include <cstdint>

namespace pv::test {

std::int64_t LiveHeapBytes();

}  // namespace pv::test
