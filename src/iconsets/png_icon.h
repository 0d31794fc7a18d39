#pragma once
// Turning decoded PNG pictures into icons, and laying an overlay picture over a base picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "iconsets/png_image.h"
#include "platform/icons.h"

namespace pv {

// Colour of a pixel under an overlay: the mean of both colours weighted by the base alpha e and
// the overlay weight h (not source-over compositing).
TColor MixColor(TColor base, TColor overlay, std::uint8_t baseAlpha, std::uint8_t overlayWeight);
// The weight of an overlay pixel of alpha g at transparency scale s: 255 - (255 - g) * s / 255.
std::uint8_t ScaleOverlayAlpha(std::uint8_t overlayAlpha, std::uint8_t scale);
// The alpha under an overlay: e + (255 - e) * h / 255.
std::uint8_t CombineAlpha(std::uint8_t baseAlpha, std::uint8_t overlayWeight);

// A new image of the size with colour type 6 (RGB and alpha).
std::unique_ptr<TPngImage> CreateBlankPng(int width, int height);
// A new image of the base's size: the overlay laid over the base with its top-left corner at
// (x, y); parts of the overlay outside the base are cut off.
std::unique_ptr<TPngImage> OverlayPng(const TPngImage& base, const TPngImage& overlay, int x, int y,
                                      std::uint8_t scale);

// Pixel memory of an alpha icon's colour bitmap: a bottom-up 32-bit DIB, 4 bytes per pixel
// (blue, green, red, alpha), colours not multiplied by alpha. Pictures with neither alpha nor a
// transparent colour get alpha 0 everywhere, which the system draws through the all-opaque mask.
std::vector<std::uint8_t> AlphaIconPixels(const TPngImage& image);

struct TMaskedIconPixels {
    std::vector<std::uint32_t> Color;  // top-down, 0x00RRGGBB (a 32-bit DIB's pixel)
    std::vector<std::uint8_t> Mask;    // top-down, 1 = transparent, 0 = opaque
};
// Colour and mask of a mask icon. The colour is the picture blended over the background colour
// (clNone counts as black); where the mask is transparent the colour is black, so that drawing
// the icon leaves the screen untouched there. Only alpha 0 and the transparent colour are
// transparent in the mask; a picture with neither alpha nor transparent colour is all opaque.
TMaskedIconPixels MaskedIconPixels(const TPngImage& image, TColor background);

// Icons owned by the caller; 0 when the image is empty or the system refuses.
IconHandle PngToAlphaIcon(const TPngImage& image);
IconHandle PngToMaskedIcon(const TPngImage& image, TColor background);
// The kind of icon the loaded common controls can show: alpha from version 6.0 on, else masked.
IconHandle PngToIcon(const TPngImage& image, TColor background);

}  // namespace pv
