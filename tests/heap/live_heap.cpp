// Replaces the global allocation functions of this test program with ones that count the bytes
// live. Each block carries its size in a header before the address handed out, so that the unsized
// forms of delete can subtract it; the block itself still comes from malloc, so the sanitizers keep
// watching it.
#include "heap/live_heap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace pv::test {
namespace {

std::atomic<std::int64_t> liveBytes{0};

struct TBlockHeader {
    void* Base;          // what malloc returned
    std::size_t Size;    // what the caller asked for
};

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    // Room for the header in front of an address of the alignment asked for.
    const std::size_t front = (sizeof(TBlockHeader) + alignment - 1) / alignment * alignment;
    if (size > SIZE_MAX - front - alignment) return nullptr;
    void* base = std::malloc(front + size + alignment);
    if (base == nullptr) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + front;
    const std::uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    auto* header = reinterpret_cast<TBlockHeader*>(aligned) - 1;
    header->Base = base;
    header->Size = size;
    liveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    return reinterpret_cast<void*>(aligned);
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    const TBlockHeader* header = static_cast<TBlockHeader*>(p) - 1;
    liveBytes.fetch_sub(static_cast<std::int64_t>(header->Size), std::memory_order_relaxed);
    std::free(header->Base);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    // The standard's loop: ask the new-handler for memory until there is some or there is none.
    for (;;) {
        if (void* p = Allocate(size == 0 ? 1 : size, alignment)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

std::int64_t LiveHeapBytes() { return liveBytes.load(std::memory_order_relaxed); }

}  // namespace pv::test

using pv::test::AllocateOrThrow;
using pv::test::Release;

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t al) { return AllocateOrThrow(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return AllocateOrThrow(size, static_cast<std::size_t>(al)); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow(size, static_cast<std::size_t>(al));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t& tag) noexcept {
    return operator new(size, al, tag);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
