#pragma once
// Building icons from pixel memory prepared by the units, and the common-controls version that
// decides which kind of icon the image list can take.
#include <cstdint>
#include <span>

#include "platform/icons.h"
#include "platform/service.h"

namespace pv {

// Common controls 6.0 draw 32-bit pictures with alpha; older versions need colour plus mask.
inline constexpr std::uint32_t kComCtlVersion6 = 0x60000;

class IIconBuilder {
public:
    virtual ~IIconBuilder() = default;
    // Version of the common-controls library the process has loaded, as major * 65536 + minor;
    // 0 when it cannot be told.
    virtual std::uint32_t ComCtlVersion() = 0;
    // An icon whose colour bitmap is a 32-bit bottom-up DIB with alpha, bytes per pixel blue,
    // green, red, alpha, straight colour (`pixels` holds width * height * 4 bytes in bitmap
    // order), and whose mask marks every pixel opaque. 0 when the system refuses.
    virtual IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) = 0;
    // An icon from a top-down colour picture (one 0x00RRGGBB value per pixel) and a top-down mask
    // (one byte per pixel, nonzero = transparent). 0 when the system refuses.
    virtual IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                        std::span<const std::uint8_t> mask) = 0;
};

inline IIconBuilder& IconBuilder() { return Service<IIconBuilder>::Get(); }

}  // namespace pv
