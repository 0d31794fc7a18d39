// Our own PNG decoder (the one the Windows program uses) held against libspng, the native
// build's decoder: the shipped pictures, every colour type and depth, every row filter, Adam7, and
// deflate streams of every block kind; then damaged and hostile files, which it must refuse
// without reading or writing out of bounds (the suite runs under ASan+UBSan).
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "iconsets/png_chunks.h"
#include "platform/crc32.h"
#include "platform/png.h"
#include "platform/png_decoder.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::PutBe32;
using test::PutChunk;

// ---- A writer of compressed, filtered, optionally interlaced PNG files ----

struct TEncodeSpec {
    // Width and height go into IHDR unchecked, so a caller can build a picture of any size from 1
    // up, including the 13 x 9 cases whose Adam7 passes come out uneven.
    std::uint32_t width = 1, height = 1;
    // Depth and colour type are written as given; EncodePng does not check that PNG allows the
    // pair, so the caller must choose legal pairs, as the table of formats does.
    std::uint8_t depth = 8, colorType = kPngRgbAlpha;
    bool interlaced = false;
    int filter = 0;  // 0-4 for every row; 5: each row the next type in turn
    int level = 6;   // zlib's compression level
    // Passed to deflateInit2 together with level; the deflate test uses Z_FIXED, Z_RLE and
    // Z_HUFFMAN_ONLY to force particular kinds of deflate block.
    int strategy = Z_DEFAULT_STRATEGY;
};

// Samples per pixel for a colour type; grey and palette fall to the default of 1, so a palette
// pixel is one index sample of the given depth.
int Channels(std::uint8_t colorType) {
    switch (colorType) {
        case kPngRgb: return 3;
        case kPngGreyAlpha: return 2;
        case kPngRgbAlpha: return 4;
        default: return 1;
    }
}

// Compresses raw into one complete zlib stream with a 32 KiB window (15 bits) and memory level 8,
// in a single deflate call, then cuts the buffer to the bytes written.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    // deflateBound is the worst case for this stream's settings, so a single Z_FINISH is expected
    // to reach Z_STREAM_END; the extra 16 bytes are spare room.
    std::vector<std::uint8_t> out(deflateBound(&z, raw.size()) + 16);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The PNG predictor for filter types 1 to 4, from the byte to the left (a), above (b) and
// above-left (c); type 0 and any other type predict 0. For Paeth with a=10, b=20, c=15: p=15,
// pa=5, pb=5, pc=0, so c is chosen.
std::uint8_t Predict(int type, int a, int b, int c) {
    switch (type) {
        case 1: return static_cast<std::uint8_t>(a);
        case 2: return static_cast<std::uint8_t>(b);
        // Integer division floors, as PNG's average filter requires: (255 + 0) / 2 = 127.
        case 3: return static_cast<std::uint8_t>((a + b) / 2);
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // A tie goes to a, then b, then c; another order would give other filtered bytes than
            // the ones a decoder reverses.
            return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
        }
        default: return 0;
    }
}

// Pixel samples from a seed: every pass, every bit of every sample gets exercised.
std::vector<std::uint8_t> EncodePng(const TEncodeSpec& s, std::uint32_t seed) {
    // Sub-byte pixels round down to 0 bytes and are raised to 1, so for 2-bit palette pixels the
    // left neighbour is the previous byte; 16-bit RGBA gives 64 bits, so bpp is 8.
    const std::size_t bitsPerPixel = static_cast<std::size_t>(Channels(s.colorType)) * s.depth;
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    struct P { std::uint32_t x0, y0, dx, dy; };
    // The seven Adam7 passes as first column, first row, column step and row step; without
    // interlacing a single pass covers every pixel.
    const std::vector<P> passes = s.interlaced
        ? std::vector<P>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
        : std::vector<P>{{0, 0, 1, 1}};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> raw;
    int rowIndex = 0;
    for (const P& p : passes) {
        // Pixels per row of this pass, ceil((width - x0) / dx), or 0 when the picture does not
        // reach the pass's first column; for width 13 and x0 4, dx 8: (13 - 4 + 7) / 8 = 2.
        const std::uint32_t w = s.width > p.x0 ? (s.width - p.x0 + p.dx - 1) / p.dx : 0;
        const std::uint32_t h = s.height > p.y0 ? (s.height - p.y0 + p.dy - 1) / p.dy : 0;
        // An empty pass writes no rows and no filter bytes, as Adam7 requires; the 1 x 1 and 3 x 2
        // sizes depend on this.
        if (w == 0 || h == 0) continue;
        // Row length in bytes, rounded up: three 2-bit pixels take (6 + 7) / 8 = 1 byte.
        const std::size_t stride = (w * bitsPerPixel + 7) / 8;
        // prior starts as zeros for each pass, since every Adam7 pass is filtered as a picture of
        // its own whose first row has nothing above.
        std::vector<std::uint8_t> prior(stride, 0), row(stride);
        for (std::uint32_t y = 0; y < h; ++y, ++rowIndex) {
            // Runs of repeated bytes as well as noise, so that the compressor finds matches.
            for (std::size_t i = 0; i < stride; ++i) row[i] = (random() % 3 == 0 && i > 0) ? row[i - 1] : static_cast<std::uint8_t>(random());
            // With filter 5 the type cycles 0 to 4 on a counter kept across passes, so every type
            // meets rows of different passes.
            const int type = s.filter == 5 ? rowIndex % 5 : s.filter;
            raw.push_back(static_cast<std::uint8_t>(type));
            for (std::size_t i = 0; i < stride; ++i) {
                // Bytes before the start of the row and above the first row count as 0; a and c
                // look back bpp bytes, one whole pixel.
                const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
                // The stored byte is the raw byte minus the prediction, modulo 256 through the
                // cast; the decoder adds the prediction back.
                raw.push_back(static_cast<std::uint8_t>(row[i] - Predict(type, a, b, c)));
            }
            // The next row predicts from this unfiltered row, not from its filtered bytes.
            prior = row;
        }
    }
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, s.width);
    PutBe32(ihdr, s.height);
    // Compression method 0, filter method 0 and the interlace flag complete the 13 data bytes of
    // IHDR.
    ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, static_cast<std::uint8_t>(s.interlaced ? 1 : 0)});
    PutChunk(out, "IHDR", ihdr);
    // A palette gets one entry per possible index, 2^depth of them; red equals the index, so a
    // wrongly read index shows in the colours.
    if (s.colorType == kPngPalette) {
        std::vector<std::uint8_t> plte;
        for (int k = 0; k < (1 << s.depth); ++k) plte.insert(plte.end(), {static_cast<std::uint8_t>(k), 7, 200});
        PutChunk(out, "PLTE", plte);
    }
    // The image data split over two chunks, as encoders that write in pieces do.
    const std::vector<std::uint8_t> z = Deflate(raw, s.level, s.strategy);
    // The split falls inside the zlib stream, so a decoder has to join the data of both IDAT
    // chunks before inflating it.
    const std::size_t half = z.size() / 2;
    PutChunk(out, "IDAT", std::vector<std::uint8_t>(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(half)));
    PutChunk(out, "IDAT", std::vector<std::uint8_t>(z.begin() + static_cast<std::ptrdiff_t>(half), z.end()));
    PutChunk(out, "IEND", {});
    return out;
}

// ---- Comparing the two decoders ----

bool OwnDecode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) {
    // A fresh decoder for each call, so no state carries from one file to the next.
    TPngDecoder decoder;
    return decoder.Decode(file, palette, out);
}

// Both decoders must accept the file and give the same size, palette indices and RGBA bytes;
// palette pictures are asked for indices, every other type for RGBA.
void ExpectSameAsLibspng(std::span<const std::uint8_t> file, const std::string& what) {
    TPngChunkInfo info;
    ASSERT_EQ(ReadPngChunks(file, info), TPngChunkError::None) << what;
    const bool palette = info.ColorType == kPngPalette;
    TPngPixels theirs, ours;
    ASSERT_TRUE(PngDecoder().Decode(file, palette, theirs)) << what << ": libspng refuses it";
    ASSERT_TRUE(OwnDecode(file, palette, ours)) << what;
    EXPECT_EQ(ours.Width, theirs.Width) << what;
    EXPECT_EQ(ours.Height, theirs.Height) << what;
    EXPECT_TRUE(ours.Indices == theirs.Indices) << what << ": palette indices differ";
    EXPECT_TRUE(ours.Rgba == theirs.Rgba) << what << ": pixels differ";
    // Besides agreeing, the filled buffer must hold one index, or four RGBA bytes, per pixel.
    EXPECT_EQ(palette ? ours.Indices.size() : ours.Rgba.size() / 4, static_cast<std::size_t>(ours.Width) * ours.Height)
        << what;
}

TEST(OwnPngDecoder, DecodesEveryShippedPictureAsLibspngDoes) {
    // Counting the files keeps a wrong folder, which would find nothing, from passing without any
    // check.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(PV_SOURCE_DIR) / "data" / "IconSets")) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        ExpectSameAsLibspng(file, entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 0) << "the icon sets were not found";
}

TEST(OwnPngDecoder, DecodesEveryFormatFilterAndInterlacingAsLibspngDoes) {
    struct Format {
        std::uint8_t colorType;
        std::vector<std::uint8_t> depths;
    };
    // Every bit depth PNG allows for each colour type, 15 pairs; with 4 sizes, 2 interlacings and
    // 6 filter settings that is 720 files.
    const Format formats[] = {{kPngGrey, {1, 2, 4, 8, 16}}, {kPngRgb, {8, 16}}, {kPngPalette, {1, 2, 4, 8}},
                              {kPngGreyAlpha, {8, 16}},     {kPngRgbAlpha, {8, 16}}};
    // Sizes below, at and above Adam7's 8-pixel blocks, so that some passes are empty.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 2}, {16, 16}, {13, 9}};
    // Each file gets its own seed, so no two files share their pixel data.
    std::uint32_t seed = 1;
    for (const Format& f : formats)
        for (std::uint8_t depth : f.depths)
            for (const auto& [w, h] : sizes)
                for (bool interlaced : {false, true})
                    for (int filter = 0; filter <= 5; ++filter) {
                        TEncodeSpec s{.width = w, .height = h, .depth = depth, .colorType = f.colorType,
                                      .interlaced = interlaced, .filter = filter};
                        ExpectSameAsLibspng(EncodePng(s, seed++),
                                            "type " + std::to_string(f.colorType) + " depth " + std::to_string(depth) + " " +
                                                std::to_string(w) + "x" + std::to_string(h) + (interlaced ? " Adam7" : "") +
                                                " filter " + std::to_string(filter));
                    }
}

TEST(OwnPngDecoder, InflatesEveryKindOfDeflateBlock) {
    // Stored blocks (level 0, over 64 KiB: several), fixed and dynamic codes, long runs (RLE:
    // overlapping copies at distance 1), Huffman only (no copies), and the largest window.
    struct Case {
        const char* name;
        int level;
        int strategy;
    } cases[] = {{"stored", 0, Z_DEFAULT_STRATEGY},  {"fixed codes", 6, Z_FIXED},     {"dynamic codes", 9, Z_DEFAULT_STRATEGY},
                 {"runs", 6, Z_RLE},                 {"literals only", 6, Z_HUFFMAN_ONLY}, {"fast", 1, Z_DEFAULT_STRATEGY}};
    // The first 40000 bytes are small random values; after that, three bytes in four copy from up
    // to 32000 bytes back, giving matches deep into the window.
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(150000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = i > 40000 && random() % 4 != 0 ? data[i - 1 - random() % 32000] : static_cast<std::uint8_t>(random() % 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> z = Deflate(data, c.level, c.strategy);
        std::vector<std::uint8_t> out;
        // InflateZlib is given the exact output size, and the two calls below show that a stream
        // which does not fill exactly that many bytes is refused.
        ASSERT_TRUE(InflateZlib(z, data.size(), out));
        EXPECT_TRUE(out == data);
        EXPECT_FALSE(InflateZlib(z, data.size() + 1, out)) << "data that stops short of what the picture needs";
        EXPECT_FALSE(InflateZlib(z, data.size() - 1, out)) << "data that runs past what the picture needs";
    }
}

// ---- Damaged and hostile files ----

// The file with one chunk's data replaced and its checksum made right.
std::vector<std::uint8_t> WithChunk(const std::vector<std::uint8_t>& png, const char* type,
                                    const std::vector<std::uint8_t>& data) {
    // Keeps the signature, then copies each chunk as it is, except that each chunk of the given
    // type is rewritten by PutChunk with the new data and a fresh CRC.
    std::vector<std::uint8_t> out(png.begin(), png.begin() + 8);
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        // The big-endian length; the first byte is widened before its shift of 24.
        const std::size_t len = (std::size_t{png[pos]} << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        const char* t = reinterpret_cast<const char*>(&png[pos + 4]);
        if (std::equal(type, type + 4, t)) PutChunk(out, type, data);
        else out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(pos),
                        png.begin() + static_cast<std::ptrdiff_t>(pos + 12 + len));
        // 12 is the 4-byte length, the 4-byte type and the 4-byte CRC around the data.
        pos += 12 + len;
    }
    return out;
}

// Wraps raw deflate data as zlib: header 0x78 0x01 (0x7801 = 30721 = 31 x 991, so the header check
// passes) and a big-endian Adler-32 of raw, so that only the deflate data is at fault.
std::vector<std::uint8_t> Zlib(std::vector<std::uint8_t> deflate, const std::vector<std::uint8_t>& raw) {
    deflate.insert(deflate.begin(), {0x78, 0x01});
    PutBe32(deflate, static_cast<std::uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size()))));
    return deflate;
}

TEST(OwnPngDecoder, RefusesDamagedImageData) {
    // A 2 x 1 grey picture: two rows' worth of raw data is 1 filter byte + 2 samples.
    test::TPngLayout layout;
    layout.width = 2;
    layout.colorType = kPngGrey;
    layout.rows = {10, 20};
    const std::vector<std::uint8_t> good = test::WritePng(layout);
    // The raw data of the one row: filter byte 0, then the two grey samples.
    const std::vector<std::uint8_t> raw = {0, 10, 20};
    const std::vector<std::uint8_t> stored = test::ZlibStored(raw);
    // The stored stream with another header, its check value made right.
    const auto withHeader = [&](std::uint8_t cmf, std::uint8_t flags) {
        std::vector<std::uint8_t> z = stored;
        z[0] = cmf;
        // Raises flags so that cmf * 256 + flags is a multiple of 31: for cmf 0x79, 0x7900 = 30976
        // leaves 7, so 24 is added and the sum is 31000.
        z[1] = static_cast<std::uint8_t>(flags + (31 - (cmf * 256 + flags) % 31) % 31);
        return z;
    };
    // CMF 0x79 sets compression method 9 and 0x88 a window of 2^16 bytes; flag 0x20 is the
    // preset-dictionary bit, and 0x07 opens a final block of type 3.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> idat;
    } cases[] = {
        {"a compression method other than deflate", withHeader(0x79, 0)},
        {"a window larger than 32 KiB", withHeader(0x88, 0)},
        {"a header whose check fails", [&] { auto z = stored; z[1] ^= 1; return z; }()},
        {"a preset dictionary", withHeader(0x78, 0x20)},
        {"a wrong Adler-32", [&] { auto z = stored; z.back() ^= 1; return z; }()},
        {"no Adler-32", [&] { auto z = stored; z.resize(z.size() - 4); return z; }()},
        {"a stored length whose complement is wrong", [&] { auto z = stored; z[5] ^= 1; return z; }()},
        {"block type 3", Zlib({0x07}, raw)},
        // Fixed codes, a copy before any byte was written: length code 257 (0000001), distance
        // code 0 (00000).
        {"a copy from before the start", Zlib({0x03, 0x02, 0x00}, raw)},
        {"an unknown filter type", [&] { return test::ZlibStored({5, 10, 20}); }()},
        {"one byte too few", [&] { return test::ZlibStored({0, 10}); }()},
        {"one byte too many", [&] { return test::ZlibStored({0, 10, 20, 30}); }()},
        {"a stream that ends inside a block", [&] { auto z = stored; z.resize(6); return z; }()},
    };
    TPngPixels out;
    ASSERT_TRUE(OwnDecode(good, false, out));
    // A grey sample becomes equal red, green and blue with alpha 255.
    EXPECT_EQ(out.Rgba, (std::vector<std::uint8_t>{10, 10, 10, 255, 20, 20, 20, 255}));
    for (const Case& c : cases) EXPECT_FALSE(OwnDecode(WithChunk(good, "IDAT", c.idat), false, out)) << c.name;
    EXPECT_FALSE(OwnDecode(good, true, out)) << "asked for palette indices of a grey picture";
}

TEST(OwnPngDecoder, RefusesHostileHeadersAndChunks) {
    const std::vector<std::uint8_t> good = test::SolidPng(3, 3, 0xFF102030);
    const auto header = [&](std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type, std::uint8_t interlace) {
        std::vector<std::uint8_t> d;
        PutBe32(d, w);
        PutBe32(d, h);
        d.insert(d.end(), {depth, type, 0, 0, interlace});
        return WithChunk(good, "IHDR", d);
    };
    // IHDR comes first: bytes 8 to 32 hold its length, type, 13 data bytes and CRC, so byte 29
    // starts its CRC, byte 33 starts the next chunk's length, and size - 13 is the last byte
    // before the 12-byte IEND.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"no signature", std::vector<std::uint8_t>(good.begin() + 1, good.end())},
        {"zero width", header(0, 3, 8, kPngRgbAlpha, 0)},
        {"wider than the limit", header(kMaxPngSide + 1, 3, 8, kPngRgbAlpha, 0)},
        {"a width of 2^31", header(0x80000000u, 3, 8, kPngRgbAlpha, 0)},
        {"depth 4 with colour", header(3, 3, 4, kPngRgb, 0)},
        {"colour type 5", header(3, 3, 8, 5, 0)},
        {"interlace method 2", header(3, 3, 8, kPngRgbAlpha, 2)},
        {"a header larger than the data (more pixels than the stream holds)", header(3, 4, 8, kPngRgbAlpha, 0)},
        {"a wrong header checksum", [&] { auto f = good; f[29] ^= 1; return f; }()},
        {"a wrong image data checksum", [&] { auto f = good; f[f.size() - 13] ^= 1; return f; }()},
        {"a chunk length past the end", [&] { auto f = good; f[33] = 0x7F; return f; }()},
        {"no image data", WithChunk(good, "IDAT", {})},
        {"no end", std::vector<std::uint8_t>(good.begin(), good.end() - 12)},
    };
    TPngPixels out;
    ASSERT_TRUE(OwnDecode(good, false, out));
    for (const Case& c : cases) EXPECT_FALSE(OwnDecode(c.file, false, out)) << c.name;
}

TEST(OwnPngDecoder, SurvivesEveryTruncationAndFlippedBit) {
    // Whatever comes of it, a decoded picture has the size its header says and every pixel filled;
    // ASan and UBSan watch every read and write.
    const std::vector<std::uint8_t> file = EncodePng({.width = 9, .height = 7, .depth = 2, .colorType = kPngPalette,
                                                      .interlaced = true, .filter = 5, .level = 9}, 3);
    TPngPixels out;
    // Every cut from the empty file up to one byte short of the whole must be refused.
    for (std::size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(OwnDecode(std::span<const std::uint8_t>(file.data(), n), true, out)) << "cut at " << n;
    // Flips start after the signature, so every damaged file still gets past the signature check.
    for (std::size_t i = 8; i < file.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> damaged = file;
            damaged[i] ^= static_cast<std::uint8_t>(1 << bit);
            // Checksums made right, so that the damage reaches the inflater and the filters.
            std::size_t pos = 8;
            while (pos + 12 <= damaged.size()) {
                const std::size_t len = (std::size_t{damaged[pos]} << 24) | (damaged[pos + 1] << 16) |
                                        (damaged[pos + 2] << 8) | damaged[pos + 3];
                // Once a flipped length bit runs past the end, the repair stops and the later
                // checksums are left as they are.
                if (len > damaged.size() - pos - 12) break;
                // The CRC covers type and data, len + 4 bytes, and is written big-endian right
                // after the data.
                const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(&damaged[pos + 4], len + 4));
                for (int k = 0; k < 4; ++k) damaged[pos + 8 + len + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
                pos += 12 + len;
            }
            // A flipped bit can still leave a valid file, for instance one with another palette
            // colour, so acceptance is allowed; only the size of the output is checked then.
            if (OwnDecode(damaged, true, out))
                EXPECT_EQ(out.Indices.size(), static_cast<std::size_t>(out.Width) * out.Height) << i << ":" << bit;
        }
}

}  // namespace
}  // namespace pv
