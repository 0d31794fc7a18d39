#pragma once
// A PNG pixel decoder of our own, with no operating-system code: it walks the chunks, inflates the
// image data (zlib, RFC 1950/1951), undoes the row filters and the Adam7 interlacing. The Windows
// program decodes with it, so that it needs neither the imaging component nor COM for pictures;
// the native build keeps libspng, which the tests hold it against.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/png.h"

namespace pv {

// Inflates one zlib stream (header, deflate blocks, Adler-32) into exactly `expected` bytes. False
// for a damaged stream, a wrong checksum, or data that would run past `expected` or stop short of it.
bool InflateZlib(std::span<const std::uint8_t> stream, std::size_t expected, std::vector<std::uint8_t>& out);

// IPngDecoder over the functions above (see there for what it fills).
class TPngDecoder : public IPngDecoder {
public:
    bool Decode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) override;
};

}  // namespace pv
