#pragma once
// The picture of any pixel size, made from the square sizes an icon set has: which of them to
// take and how, and the scaling itself. Pure functions of their arguments.
#include <optional>
#include <span>

#include "iconsets/png_image.h"

namespace pv {

// How a picture of the wanted size is made from a source picture of the set.
enum class TSizeMethod {
    Exact,       // the source has the size: an RGBA copy
    Multiple,    // the size is Factor times the source's: each pixel becomes a Factor x Factor block
    ScaledDown,  // the source is the smallest larger one: area averaging in premultiplied alpha
    Centred,     // only smaller sources: Factor x Factor blocks centred on transparent margins
};

struct TSizeChoice {
    int SourceSize = 0;
    TSizeMethod Method = TSizeMethod::Exact;
    int Factor = 1;  // the block side of Multiple and Centred; 1 otherwise
};

// The source size and method for a picture of `size` pixels from the sizes a set has, in order:
// the size itself; else the largest size that `size` is a whole multiple of; else the smallest
// larger size; else the largest whole multiple m * k <= size over every size k and factor m >= 1
// (the larger k on a tie). Listed sizes outside 1..kMaxPngSide are ignored (no such picture can
// be decoded). nullopt when no size is left, or `size` is outside 1..kMaxPngSide.
std::optional<TSizeChoice> ChooseSourceSize(std::span<const int> sizes, int size);

// The functions below take a square picture of any mode (opaque, bit-transparent colour,
// per-pixel alpha) and give a colour-type-6 picture whose fully transparent pixels have colour 0.
// A source that is empty or not square, or a size or factor outside what they can make (a result
// side outside 1..kMaxPngSide), gives an empty image.

// Each source pixel becomes a factor x factor block.
TPngImage ScaleNearest(const TPngImage& source, int factor);
// A size x size picture by area averaging (a box filter that weighs partly covered source pixels
// by their covered area) of colours premultiplied by alpha, rounded to nearest; size is at most
// the source's side.
TPngImage ScaleDownByArea(const TPngImage& source, int size);
// A size x size picture with the source in its middle on transparent margins; size is at least the
// source's side. An odd margin leaves its extra pixel on the right and at the bottom.
TPngImage CentreOnMargins(const TPngImage& source, int size);

// The picture of `size` pixels made from the decoded source picture by the chosen method. Empty
// when the source is not a square of choice.SourceSize pixels, or the choice does not make `size`
// from it (e.g. a factor that does not fit).
TPngImage PictureOfSize(const TPngImage& source, const TSizeChoice& choice, int size);

}  // namespace pv
