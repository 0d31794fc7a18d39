// Icons and image lists on Linux: pictures in memory, behind numbered handles (see icon_store.h).
// The panel gets them as pixel data over the bus; no drawing surface of the system is involved.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/icon_builder.h"
#include "platform/icons.h"
#include "platform/linux/app_icon.h"
#include "platform/linux/icon_store.h"

namespace pv {
namespace linuxsys {
namespace {

// Bounds on the side of the pictures taken from the application's icon file; entries outside them
// are skipped by IconFilePictures.
constexpr int kAppIconMin = 16;
constexpr int kAppIconMax = 48;

// Every icon handle in the process: Icons holds the shared picture list of each live handle, Next
// only counts up so no handle is given out twice, and Lock is taken for every access to both.
struct TIconTable {
    std::mutex Lock;
    std::unordered_map<IconHandle, std::shared_ptr<const TPictures>> Icons;
    IconHandle Next = 1;
};

TIconTable& Table() {
    static TIconTable table;
    return table;
}

// Gives the list a fresh handle; CopyIcon comes here with an existing list, so copies share
// pictures yet are destroyed one by one.
IconHandle Share(std::shared_ptr<const TPictures> pictures) {
    TIconTable& t = Table();
    std::lock_guard lock(t.Lock);
    const IconHandle handle = t.Next++;
    t.Icons.emplace(handle, std::move(pictures));
    return handle;
}

}  // namespace

// Returns a shared reference, so the pictures stay usable by the caller even if the handle is
// destroyed meanwhile.
std::shared_ptr<const TPictures> IconPictures(IconHandle icon) {
    if (icon == 0) return nullptr;
    TIconTable& t = Table();
    std::lock_guard lock(t.Lock);
    const auto it = t.Icons.find(icon);
    return it == t.Icons.end() ? nullptr : it->second;
}

IconHandle NewIcon(TPictures pictures) {
    // An empty list is refused, which lets IconSize read front() of any stored list.
    if (pictures.empty() || !std::all_of(pictures.begin(), pictures.end(), sni::IsValidPicture)) return 0;
    return Share(std::make_shared<const TPictures>(std::move(pictures)));
}

std::size_t LiveIconCount() {
    TIconTable& t = Table();
    std::lock_guard lock(t.Lock);
    return t.Icons.size();
}

sni::TPicture FitPicture(const sni::TPicture& picture, int size) {
    if (picture.Width == size && picture.Height == size) return picture;
    sni::TPicture out{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, 0)};
    // An invalid source gives a fully transparent square.
    if (!sni::IsValidPicture(picture) || size < 1) return out;
    // The longer side fills the square; the picture keeps its proportions and is centred.
    const int side = std::max(picture.Width, picture.Height);
    // Example: a 32 x 16 picture fitted into 16 gives w 16, h 8, left 0, top 4; max(1, ...) keeps
    // a 100 x 1 picture one row high instead of zero.
    const int w = std::max(1, picture.Width * size / side);
    const int h = std::max(1, picture.Height * size / side);
    const int left = (size - w) / 2;
    const int top = (size - h) / 2;
    for (int y = 0; y < h; ++y) {
        // Each output pixel covers source rows y0 to y1 and columns x0 to x1, a 2 x 2 block in the
        // 32 x 16 example; when enlarging, the max with y0 + 1 and x0 + 1 makes each block one
        // source pixel, so pixels repeat.
        const int y0 = y * picture.Height / h;
        const int y1 = std::max(y0 + 1, (y + 1) * picture.Height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * picture.Width / w;
            const int x1 = std::max(x0 + 1, (x + 1) * picture.Width / w);
            // Area average of the source pixels; colours weighted by their alpha.
            std::uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = picture.Pixels[static_cast<std::size_t>(sy) * picture.Width + sx];
                    const std::uint32_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                    ++n;
                }
            }
            std::uint32_t value = 0;
            // Alpha is the rounded mean over all n pixels, each colour the alpha-weighted mean: an
            // opaque red pixel beside a fully transparent one gives alpha (255 + 1) / 2 = 128 and
            // red 255, so transparent pixels do not darken edges. A block with no alpha stays 0.
            if (a != 0) {
                value = static_cast<std::uint32_t>((a + n / 2) / n) << 24 |
                        static_cast<std::uint32_t>((r + a / 2) / a) << 16 |
                        static_cast<std::uint32_t>((g + a / 2) / a) << 8 | static_cast<std::uint32_t>((b + a / 2) / a);
            }
            out.Pixels[static_cast<std::size_t>(top + y) * size + (left + x)] = value;
        }
    }
    return out;
}

namespace {

// The little-endian value of count bytes starting at `at`; the caller keeps them within bytes.
std::uint32_t ReadLe(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

}  // namespace

// Reads the pictures of a Windows icon file (a header, a table of 16-byte entries, each pointing
// to a bitmap with a 40-byte info header), keeping only uncompressed 32-bit square bitmaps with a
// side within minSize..maxSize. A malformed entry is skipped; a malformed header gives no
// pictures.
TPictures IconFilePictures(std::span<const std::uint8_t> file, int minSize, int maxSize) {
    constexpr std::size_t kHeader = 6, kEntry = 16, kInfoHeader = 40;
    TPictures pictures;
    // The header's first two fields must be 0 and 1 (an icon, not a cursor); the third is the
    // entry count.
    if (file.size() < kHeader || ReadLe(file, 0, 2) != 0 || ReadLe(file, 2, 2) != 1) return pictures;
    const std::size_t count = ReadLe(file, 4, 2);
    // count is at most 65535, so the table's size cannot overflow.
    if (file.size() < kHeader + count * kEntry) return pictures;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeader + i * kEntry;
        const std::size_t length = ReadLe(file, entry + 8, 4);
        const std::size_t offset = ReadLe(file, entry + 12, 4);
        // offset is checked first so that file.size() - offset cannot wrap; the bitmap must hold
        // at least its info header.
        if (offset > file.size() || length > file.size() - offset || length < kInfoHeader) continue;
        const std::span<const std::uint8_t> image = file.subspan(offset, length);
        const std::int32_t width = static_cast<std::int32_t>(ReadLe(image, 4, 4));
        const std::int32_t height2 = static_cast<std::int32_t>(ReadLe(image, 8, 4));
        if (ReadLe(image, 0, 4) != kInfoHeader || ReadLe(image, 14, 2) != 32 || ReadLe(image, 16, 4) != 0) continue;
        // The stored height counts the colour rows and the mask rows, hence twice the width for a
        // square picture.
        if (width < minSize || width > maxSize || height2 != 2 * width) continue;
        const std::size_t side = static_cast<std::size_t>(width);
        const std::size_t colorBytes = side * side * 4;
        // Mask rows hold one bit per pixel, padded to 4 bytes: 16 pixels take 4 bytes, 48 take 8.
        const std::size_t maskStride = (side + 31) / 32 * 4;
        if (image.size() < kInfoHeader + colorBytes) continue;
        // The mask is optional; without it no pixel of an alpha-less picture becomes transparent.
        const bool withMask = image.size() >= kInfoHeader + colorBytes + maskStride * side;
        sni::TPicture picture{width, width, std::vector<std::uint32_t>(side * side)};
        bool anyAlpha = false;
        for (std::size_t y = 0; y < side; ++y) {
            const std::size_t row = kInfoHeader + (side - 1 - y) * side * 4;  // bottom-up
            for (std::size_t x = 0; x < side; ++x) {
                const std::size_t p = row + x * 4;
                picture.Pixels[y * side + x] = ReadLe(image, p, 4);  // B, G, R, A little-endian = 0xAARRGGBB
                anyAlpha = anyAlpha || image[p + 3] != 0;
            }
        }
        // An icon without alpha takes its transparency from the mask.
        if (!anyAlpha) {
            // All alpha bytes were 0 here, so each pixel becomes opaque unless its mask bit, most
            // significant bit first, is set.
            for (std::size_t y = 0; y < side; ++y) {
                const std::size_t row = kInfoHeader + colorBytes + (side - 1 - y) * maskStride;
                for (std::size_t x = 0; x < side; ++x) {
                    const bool transparent = withMask && (image[row + x / 8] & (0x80 >> (x % 8))) != 0;
                    std::uint32_t& pixel = picture.Pixels[y * side + x];
                    pixel = transparent ? 0 : pixel | 0xFF000000u;
                }
            }
        }
        pictures.push_back(std::move(picture));
    }
    // Smallest first, so IconSize reports the smallest picture of the application icon.
    std::sort(pictures.begin(), pictures.end(),
              [](const sni::TPicture& a, const sni::TPicture& b) { return a.Width < b.Width; });
    return pictures;
}

namespace {

class LinuxIcons : public IIcons {
public:
    // The copy shares the pictures under a new handle; a dead handle gives 0.
    IconHandle CopyIcon(IconHandle icon) override {
        std::shared_ptr<const TPictures> pictures = IconPictures(icon);
        return pictures ? Share(std::move(pictures)) : 0;
    }
    void DestroyIcon(IconHandle icon) override {
        // The application icon is made once and handed to every caller, so destroying it is
        // ignored and it lives as long as the service.
        if (icon == 0 || icon == AppIcon_) return;
        TIconTable& t = Table();
        std::lock_guard lock(t.Lock);
        t.Icons.erase(icon);
    }
    IconHandle AppIcon() override {
        // Built on the first call only; when the icon file gives no usable picture the handle is 0
        // and stays 0.
        std::call_once(AppIconMade_, [this] { AppIcon_ = NewIcon(IconFilePictures(AppIconFile(), kAppIconMin, kAppIconMax)); });
        return AppIcon_;
    }
    bool IconSize(IconHandle icon, int& width, int& height) override {
        const std::shared_ptr<const TPictures> pictures = IconPictures(icon);
        if (!pictures) return false;
        // The stored list is never empty (NewIcon refuses that); its first picture is the one
        // reported.
        width = pictures->front().Width;
        height = pictures->front().Height;
        return true;
    }
    IconHandle CreateIconFromPixels(int width, int height, const std::uint32_t* argbTopDown) override {
        if (width < 1 || height < 1 || width > sni::kMaxPictureSize || height > sni::kMaxPictureSize ||
            argbTopDown == nullptr)
            return 0;
        // Copies width * height pixels, top row first, in the 0xAARRGGBB packing that FitPicture
        // reads.
        sni::TPicture picture{width, height, {argbTopDown, argbTopDown + static_cast<std::size_t>(width) * height}};
        return NewIcon({std::move(picture)});
    }
    // There are no drawing surfaces of the system's own on Linux: a window draws from the pictures.
    bool DrawIcon(IconHandle, std::uintptr_t, int, int, int) override { return false; }
    IconHandle CombineIcons(std::span<const IconHandle> icons) override {
        // One icon holding every picture of the given icons, in order; a dead handle anywhere, or
        // no pictures at all, gives 0.
        TPictures all;
        for (const IconHandle icon : icons) {
            const std::shared_ptr<const TPictures> pictures = IconPictures(icon);
            if (!pictures) return 0;
            all.insert(all.end(), pictures->begin(), pictures->end());
        }
        return NewIcon(std::move(all));
    }

private:
    std::once_flag AppIconMade_;
    IconHandle AppIcon_ = 0;
};

// A list of 16 x 16 pictures; a handle is the list's number.
class LinuxImageLists : public IImageLists {
public:
    // List numbers count up from 1 and are never reused; Destroy of an unknown number does
    // nothing.
    ImageListHandle Create() override {
        std::lock_guard lock(Lock_);
        const ImageListHandle handle = Next_++;
        Lists_.emplace(handle, TPictures{});
        return handle;
    }
    void Destroy(ImageListHandle list) override {
        std::lock_guard lock(Lock_);
        Lists_.erase(list);
    }
    int Count(ImageListHandle list) override {
        std::lock_guard lock(Lock_);
        const auto it = Lists_.find(list);
        return it == Lists_.end() ? 0 : static_cast<int>(it->second.size());
    }
    int AddIcon(ImageListHandle list, IconHandle icon) override {
        const std::shared_ptr<const TPictures> pictures = IconPictures(icon);
        if (!pictures) return -1;
        // The smallest picture that is at least the list's size; a smaller one is refused (it would
        // be stretched).
        const sni::TPicture* best = nullptr;
        for (const sni::TPicture& p : *pictures)
            if (p.Width >= kImageSize && p.Height >= kImageSize && (best == nullptr || p.Width < best->Width)) best = &p;
        if (best == nullptr) return -1;
        // Fitting happens outside the lock; the list may be destroyed meanwhile, which the lookup
        // below catches by returning -1.
        sni::TPicture fitted = FitPicture(*best, kImageSize);
        std::lock_guard lock(Lock_);
        const auto it = Lists_.find(list);
        if (it == Lists_.end()) return -1;
        it->second.push_back(std::move(fitted));
        return static_cast<int>(it->second.size()) - 1;
    }
    IconHandle GetIcon(ImageListHandle list, int index) override {
        sni::TPicture picture;
        {
            std::lock_guard lock(Lock_);
            const auto it = Lists_.find(list);
            if (it == Lists_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return 0;
            // The picture is copied under this lock and the icon made after it is released, so
            // this lock and the icon table's are never held together.
            picture = it->second[static_cast<std::size_t>(index)];
        }
        return NewIcon({std::move(picture)});
    }
    bool Draw(ImageListHandle, int, std::uintptr_t, int, int) override { return false; }

private:
    std::mutex Lock_;
    std::unordered_map<ImageListHandle, TPictures> Lists_;
    ImageListHandle Next_ = 1;
};

// The pixel memory the units prepare, as pictures.
class LinuxIconBuilder : public IIconBuilder {
public:
    // Pictures keep their alpha here, as with the version 6 controls on Windows.
    std::uint32_t ComCtlVersion() override { return kComCtlVersion6; }
    IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) override {
        if (width < 1 || height < 1 || width > sni::kMaxPictureSize || height > sni::kMaxPictureSize ||
            pixels.size() < static_cast<std::size_t>(width) * height * 4)
            return 0;
        sni::TPicture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
        for (int y = 0; y < height; ++y) {
            // Source rows run bottom-up, four bytes per pixel in B, G, R, A order: bytes 10 20 30
            // FF (hex) become 0xFF302010.
            const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                picture.Pixels[static_cast<std::size_t>(y) * width + x] =
                    static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                    static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            }
        }
        return NewIcon({std::move(picture)});
    }
    IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                std::span<const std::uint8_t> mask) override {
        // Negative sizes count as 0 here, so n cannot wrap before the checks below reject them.
        const std::size_t n = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
        if (width < 1 || height < 1 || width > sni::kMaxPictureSize || height > sni::kMaxPictureSize ||
            color.size() < n || mask.size() < n)
            return 0;
        sni::TPicture picture{width, height, std::vector<std::uint32_t>(n)};
        // A non-zero mask byte makes the pixel transparent; any other takes the colour's low 24
        // bits, fully opaque.
        for (std::size_t i = 0; i < n; ++i) picture.Pixels[i] = mask[i] != 0 ? 0 : (color[i] & 0xFFFFFFu) | 0xFF000000u;
        return NewIcon({std::move(picture)});
    }
};

}  // namespace
}  // namespace linuxsys

// Each service is one function-local object, made on first use.
template <> IIcons& DefaultService<IIcons>() {
    static linuxsys::LinuxIcons s;
    return s;
}
template <> IImageLists& DefaultService<IImageLists>() {
    static linuxsys::LinuxImageLists s;
    return s;
}
template <> IIconBuilder& DefaultService<IIconBuilder>() {
    static linuxsys::LinuxIconBuilder s;
    return s;
}

}  // namespace pv
