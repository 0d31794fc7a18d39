/*
 * Plain geometry values and ShowWindow command numbers that the service headers share; each struct
 * compares member by member through its defaulted equality.
 */
#pragma once
#include <cstdint>

namespace pv {

// An operating-system window, as an opaque number (0 = none).
using WindowHandle = std::uintptr_t;

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    // A plain difference with no normalising: a rectangle whose Right lies below its Left gives a
    // negative width.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// ShowWindow commands.
namespace sw {
inline constexpr int kHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShow = 5;
inline constexpr int kRestore = 9;
}  // namespace sw

}  // namespace pv
