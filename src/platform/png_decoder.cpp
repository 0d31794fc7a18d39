#include "platform/png_decoder.h"

#include <array>
#include <cstring>
#include <span>

#include "platform/crc32.h"

namespace pv {

namespace {

// ---- Inflate (RFC 1951) ----

constexpr int kMaxCodeBits = 15;
constexpr int kLitLenCodes = 288;  // 286 used; the fixed code defines two more, never valid
constexpr int kDistCodes = 30;
constexpr int kEndOfBlock = 256;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, kDistCodes> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, kDistCodes> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits of the stream, least significant first. Never reads past the end: a read there fails.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> in) : In_(in) {}

    bool Bits(int n, std::uint32_t& value) {
        while (Count_ < n) {
            if (Pos_ >= In_.size()) return false;
            Buffer_ |= std::uint32_t{In_[Pos_++]} << Count_;
            Count_ += 8;
        }
        value = Buffer_ & ((1u << n) - 1u);
        Buffer_ >>= n;
        Count_ -= n;
        return true;
    }
    // Drops the rest of the current byte (fewer than 8 bits are ever held).
    void AlignToByte() {
        Buffer_ = 0;
        Count_ = 0;
    }
    // Whole bytes at the byte position (after AlignToByte).
    bool Bytes(std::size_t n, const std::uint8_t*& at) {
        if (In_.size() - Pos_ < n) return false;
        at = In_.data() + Pos_;
        Pos_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> In_;
    std::size_t Pos_ = 0;
    std::uint32_t Buffer_ = 0;
    int Count_ = 0;
};

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Huffman {
    std::array<std::uint16_t, kMaxCodeBits + 1> Count{};
    std::array<std::uint16_t, kLitLenCodes> Symbol{};

    // False for lengths that describe more codes than there are bit patterns. A code that leaves
    // patterns unused is taken; such a pattern fails when it is met.
    bool Build(const std::uint8_t* lengths, int n) {
        Count.fill(0);
        for (int s = 0; s < n; ++s) ++Count[lengths[s]];
        int left = 1;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            left = (left << 1) - Count[len];
            if (left < 0) return false;
        }
        std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
        for (int len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = static_cast<std::uint16_t>(offset[len] + Count[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) Symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        return true;
    }

    // The next symbol, or -1 when the stream ends or meets an unused pattern.
    int Decode(BitReader& bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxCodeBits; ++len) {
            std::uint32_t bit = 0;
            if (!bits.Bits(1, bit)) return -1;
            code |= static_cast<int>(bit);
            const int count = Count[len];
            if (code - first < count) return Symbol[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

class Inflater {
public:
    Inflater(std::span<const std::uint8_t> deflate, std::size_t expected, std::vector<std::uint8_t>& out)
        : Bits_(deflate), Expected_(expected), Out_(out) {}

    bool Run() {
        std::uint32_t last = 0, type = 0;
        do {
            if (!Bits_.Bits(1, last) || !Bits_.Bits(2, type)) return false;
            bool ok = false;
            switch (type) {
                case 0: ok = Stored(); break;
                case 1: ok = Fixed(); break;
                case 2: ok = Dynamic(); break;
                default: return false;
            }
            if (!ok) return false;
        } while (last == 0);
        return true;
    }
    BitReader& Bits() { return Bits_; }

private:
    bool Stored() {
        Bits_.AlignToByte();
        const std::uint8_t* head = nullptr;
        if (!Bits_.Bytes(4, head)) return false;
        const unsigned length = head[0] | (head[1] << 8);
        if (static_cast<unsigned>(head[2] | (head[3] << 8)) != (~length & 0xFFFFu)) return false;
        const std::uint8_t* data = nullptr;
        if (!Bits_.Bytes(length, data) || Expected_ - Out_.size() < length) return false;
        Out_.insert(Out_.end(), data, data + length);
        return true;
    }

    bool Fixed() {
        std::array<std::uint8_t, kLitLenCodes + 2> lengths{};  // the distance code's 32 lengths fit
        int s = 0;
        for (; s < 144; ++s) lengths[s] = 8;
        for (; s < 256; ++s) lengths[s] = 9;
        for (; s < 280; ++s) lengths[s] = 7;
        for (; s < kLitLenCodes; ++s) lengths[s] = 8;
        Huffman litLen, dist;
        litLen.Build(lengths.data(), kLitLenCodes);
        lengths.fill(5);
        dist.Build(lengths.data(), 32);
        return Codes(litLen, dist);
    }

    bool Dynamic() {
        std::uint32_t nLen = 0, nDist = 0, nCode = 0;
        if (!Bits_.Bits(5, nLen) || !Bits_.Bits(5, nDist) || !Bits_.Bits(4, nCode)) return false;
        nLen += 257;
        nDist += 1;
        nCode += 4;
        if (nLen > 286 || nDist > kDistCodes) return false;
        std::array<std::uint8_t, 320> lengths{};
        for (std::uint32_t k = 0; k < nCode; ++k) {
            std::uint32_t len = 0;
            if (!Bits_.Bits(3, len)) return false;
            lengths[kCodeLengthOrder[k]] = static_cast<std::uint8_t>(len);
        }
        Huffman codeLengths;
        if (!codeLengths.Build(lengths.data(), 19)) return false;
        lengths.fill(0);
        std::uint32_t k = 0;
        while (k < nLen + nDist) {
            const int symbol = codeLengths.Decode(Bits_);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[k++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            std::uint32_t repeat = 0;
            if (symbol == 16) {
                if (k == 0 || !Bits_.Bits(2, repeat)) return false;
                value = lengths[k - 1];
                repeat += 3;
            } else if (symbol == 17) {
                if (!Bits_.Bits(3, repeat)) return false;
                repeat += 3;
            } else {
                if (!Bits_.Bits(7, repeat)) return false;
                repeat += 11;
            }
            if (k + repeat > nLen + nDist) return false;
            while (repeat-- > 0) lengths[k++] = value;
        }
        if (lengths[kEndOfBlock] == 0) return false;  // a block that cannot end
        Huffman litLen, dist;
        if (!litLen.Build(lengths.data(), static_cast<int>(nLen))) return false;
        if (!dist.Build(lengths.data() + nLen, static_cast<int>(nDist))) return false;
        return Codes(litLen, dist);
    }

    bool Codes(const Huffman& litLen, const Huffman& dist) {
        for (;;) {
            const int symbol = litLen.Decode(Bits_);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (Out_.size() == Expected_) return false;
                Out_.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == kEndOfBlock) return true;
            const int li = symbol - 257;
            if (li >= static_cast<int>(kLengthBase.size())) return false;
            std::uint32_t extra = 0;
            if (!Bits_.Bits(kLengthExtra[li], extra)) return false;
            const std::size_t length = kLengthBase[li] + extra;
            const int di = dist.Decode(Bits_);
            if (di < 0 || di >= kDistCodes) return false;
            if (!Bits_.Bits(kDistExtra[di], extra)) return false;
            const std::size_t distance = kDistBase[di] + extra;
            if (distance > Out_.size() || Expected_ - Out_.size() < length) return false;
            // Byte by byte: a copy may overlap what it writes.
            const std::size_t from = Out_.size() - distance;
            for (std::size_t i = 0; i < length; ++i) Out_.push_back(Out_[from + i]);
        }
    }

    BitReader Bits_;
    std::size_t Expected_;
    std::vector<std::uint8_t>& Out_;
};

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kBase = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : data) {
        a = (a + c) % kBase;
        b = (b + a) % kBase;
    }
    return (b << 16) | a;
}

// ---- PNG ----

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;
constexpr std::uint8_t kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Header {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int Depth = 0;
    int ColorType = -1;
    bool Interlaced = false;
};

int Channels(int colorType) {
    switch (colorType) {
        case kGrey: case kPalette: return 1;
        case kGreyAlpha: return 2;
        case kRgb: return 3;
        case kRgbAlpha: return 4;
        default: return 0;
    }
}

bool ValidDepth(int colorType, int depth) {
    switch (colorType) {
        case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case kRgb: case kGreyAlpha: case kRgbAlpha: return depth == 8 || depth == 16;
        default: return false;
    }
}

// The header and the concatenated image data; false for anything a decoder cannot go on from.
bool ReadChunks(std::span<const std::uint8_t> file, Header& header, std::vector<std::uint8_t>& data) {
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) return false;
    std::size_t pos = sizeof kSignature;
    bool first = true;
    for (;;) {
        if (file.size() - pos < 12) return false;
        const std::uint8_t* head = file.data() + pos;
        const std::uint32_t length = Be32(head);
        if (length > kMaxChunkLength || file.size() - pos - 12 < length) return false;
        const std::uint8_t* type = head + 4;
        const std::uint8_t* body = head + 8;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (first != is("IHDR")) return false;
        if ((is("IHDR") || is("IDAT")) && Crc32(std::span<const std::uint8_t>(type, length + 4)) != Be32(body + length)) return false;
        if (first) {
            if (length != 13) return false;
            header.Width = Be32(body);
            header.Height = Be32(body + 4);
            header.Depth = body[8];
            header.ColorType = body[9];
            if (header.Width == 0 || header.Height == 0 || header.Width > kMaxPngSide || header.Height > kMaxPngSide)
                return false;
            if (!ValidDepth(header.ColorType, header.Depth) || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return false;
            header.Interlaced = body[12] == 1;
            first = false;
        } else if (is("IDAT")) {
            data.insert(data.end(), body, body + length);
        } else if (is("IEND")) {
            return !data.empty();
        }
        pos += 12 + static_cast<std::size_t>(length);
    }
}

// One picture of the interlacing (the whole picture when not interlaced): where its pixels lie.
struct Pass {
    std::uint32_t X0, Y0, DX, DY;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
constexpr Pass kWhole = {0, 0, 1, 1};

std::uint32_t PassSize(std::uint32_t full, std::uint32_t start, std::uint32_t step) {
    return full > start ? (full - start + step - 1) / step : 0;
}

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the filter of one row in place; `prior` is the row above after its own unfiltering
// (zeros for the first row of a pass). False for an unknown filter type.
bool Unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t bpp) {
    switch (type) {
        case 0: return true;
        case 1:
            for (std::size_t i = bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < length; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + ((left + prior[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < length; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0, upLeft = i >= bpp ? prior[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, prior[i], upLeft));
            }
            return true;
        default: return false;
    }
}

// Sample `i` of a row at the given depth, as stored.
unsigned Sample(const std::uint8_t* row, std::size_t i, int depth) {
    switch (depth) {
        case 8: return row[i];
        case 16: return (unsigned{row[2 * i]} << 8) | row[2 * i + 1];
        default: {
            const std::size_t bit = i * static_cast<std::size_t>(depth);
            return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1u);
        }
    }
}

// A sample scaled to 8 bits: low depths stretched over 0..255, 16 bits keep their high byte.
std::uint8_t To8(unsigned sample, int depth) {
    switch (depth) {
        case 1: return static_cast<std::uint8_t>(sample * 255);
        case 2: return static_cast<std::uint8_t>(sample * 85);
        case 4: return static_cast<std::uint8_t>(sample * 17);
        case 16: return static_cast<std::uint8_t>(sample >> 8);
        default: return static_cast<std::uint8_t>(sample);
    }
}

// Puts the pixels of one unfiltered row of a pass at their places in `out`.
void PlaceRow(const Header& h, const std::uint8_t* row, std::uint32_t width, std::size_t y, const Pass& pass,
              TPngPixels& out) {
    const std::size_t fullWidth = h.Width;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t at = y * fullWidth + pass.X0 + static_cast<std::size_t>(x) * pass.DX;
        if (h.ColorType == kPalette) {
            out.Indices[at] = static_cast<std::uint8_t>(Sample(row, x, h.Depth));
            continue;
        }
        std::uint8_t* p = &out.Rgba[at * 4];
        const std::size_t s = static_cast<std::size_t>(x) * static_cast<std::size_t>(Channels(h.ColorType));
        switch (h.ColorType) {
            case kGrey:
            case kGreyAlpha:
                p[0] = p[1] = p[2] = To8(Sample(row, s, h.Depth), h.Depth);
                p[3] = h.ColorType == kGreyAlpha ? To8(Sample(row, s + 1, h.Depth), h.Depth) : 255;
                break;
            default:
                for (int c = 0; c < 3; ++c) p[c] = To8(Sample(row, s + static_cast<std::size_t>(c), h.Depth), h.Depth);
                p[3] = h.ColorType == kRgbAlpha ? To8(Sample(row, s + 3, h.Depth), h.Depth) : 255;
                break;
        }
    }
}

}  // namespace

bool InflateZlib(std::span<const std::uint8_t> stream, std::size_t expected, std::vector<std::uint8_t>& out) {
    out.clear();
    if (stream.size() < 6) return false;
    const unsigned cmf = stream[0], flg = stream[1];
    // Deflate with a window of at most 32 KiB, a sound header check, no preset dictionary.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return false;
    out.reserve(expected);
    Inflater inflater(stream.subspan(2), expected, out);
    if (!inflater.Run() || out.size() != expected) return false;
    inflater.Bits().AlignToByte();
    const std::uint8_t* check = nullptr;
    return inflater.Bits().Bytes(4, check) && Be32(check) == Adler32(out);
}

bool TPngDecoder::Decode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) {
    Header h;
    std::vector<std::uint8_t> compressed;
    if (!ReadChunks(file, h, compressed)) return false;
    if (palette != (h.ColorType == kPalette)) return false;

    const std::size_t bitsPerPixel = static_cast<std::size_t>(Channels(h.ColorType)) * static_cast<std::size_t>(h.Depth);
    const std::size_t bpp = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    const std::span<const Pass> passes = h.Interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1);
    std::size_t expected = 0;
    for (const Pass& p : passes) {
        const std::size_t w = PassSize(h.Width, p.X0, p.DX), rows = PassSize(h.Height, p.Y0, p.DY);
        if (w != 0 && rows != 0) expected += rows * (1 + (w * bitsPerPixel + 7) / 8);
    }
    std::vector<std::uint8_t> raw;
    if (!InflateZlib(compressed, expected, raw)) return false;

    const std::size_t n = static_cast<std::size_t>(h.Width) * h.Height;
    out.Width = static_cast<int>(h.Width);
    out.Height = static_cast<int>(h.Height);
    out.Indices.clear();
    out.Rgba.clear();
    if (palette) out.Indices.assign(n, 0);
    else out.Rgba.assign(n * 4, 0);
    std::size_t pos = 0;
    std::vector<std::uint8_t> zeros;
    for (const Pass& p : passes) {
        const std::uint32_t w = PassSize(h.Width, p.X0, p.DX), rows = PassSize(h.Height, p.Y0, p.DY);
        if (w == 0 || rows == 0) continue;
        const std::size_t stride = (w * bitsPerPixel + 7) / 8;
        zeros.assign(stride, 0);
        const std::uint8_t* prior = zeros.data();
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::uint8_t* row = &raw[pos + 1];
            if (!Unfilter(raw[pos], row, prior, stride, bpp)) return false;
            PlaceRow(h, row, w, p.Y0 + static_cast<std::size_t>(r) * p.DY, p, out);
            prior = row;
            pos += 1 + stride;
        }
    }
    return true;
}

}  // namespace pv
