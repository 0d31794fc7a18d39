// Icons and image lists on Windows: HICON and comctl32 image lists of 16 x 16, 32-bit pictures
// with alpha.
// The portable headers come first: windows.h defines macros with the names of some of their constants.
#include "platform/icons.h"

#include <windows.h>
#include <objbase.h>
#include <commctrl.h>

#include <cstring>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/handles.h"
#include "platform/win32/instance.h"

namespace pv {
namespace win32 {
namespace {

HICON AsIcon(IconHandle h) { return reinterpret_cast<HICON>(h); }
IconHandle AsHandle(HICON h) { return reinterpret_cast<IconHandle>(h); }
HIMAGELIST AsList(ImageListHandle h) { return reinterpret_cast<HIMAGELIST>(h); }

constexpr int kAppIconResource = 1;
constexpr int kListGrowBy = 8;

bool ReadIconSize(HICON icon, int& width, int& height) {
    if (icon == nullptr) return false;
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return false;
    UniqueGdiObject color(info.hbmColor);
    UniqueGdiObject mask(info.hbmMask);
    BITMAP bm{};
    if (color) {
        if (::GetObjectW(color.Get(), sizeof bm, &bm) == 0) return false;
        width = bm.bmWidth;
        height = bm.bmHeight;
        return true;
    }
    // A monochrome icon: its mask holds the AND and the XOR halves one above the other.
    if (!mask || ::GetObjectW(mask.Get(), sizeof bm, &bm) == 0) return false;
    width = bm.bmWidth;
    height = bm.bmHeight / 2;
    return true;
}

class Win32Icons : public IIcons {
public:
    IconHandle CopyIcon(IconHandle icon) override {
        if (icon == 0) return 0;
        return AsHandle(::CopyIcon(AsIcon(icon)));
    }
    void DestroyIcon(IconHandle icon) override {
        if (icon != 0 && icon != AppIcon_) ::DestroyIcon(AsIcon(icon));
    }
    IconHandle AppIcon() override {
        if (AppIcon_ == 0) {
            const int cx = ::GetSystemMetrics(SM_CXSMICON);
            const int cy = ::GetSystemMetrics(SM_CYSMICON);
            // Shared (LR_SHARED): the system keeps it for the life of the module.
            HANDLE h = ::LoadImageW(Instance(), MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, cx, cy, LR_SHARED);
            if (h == nullptr) h = ::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, cx, cy, LR_SHARED);
            AppIcon_ = reinterpret_cast<IconHandle>(h);
        }
        return AppIcon_;
    }
    bool IconSize(IconHandle icon, int& width, int& height) override {
        return ReadIconSize(AsIcon(icon), width, height);
    }
    bool DrawIcon(IconHandle icon, std::uintptr_t dc, int x, int y, int size) override {
        if (icon == 0 || dc == 0 || size <= 0) return false;
        return ::DrawIconEx(reinterpret_cast<HDC>(dc), x, y, AsIcon(icon), size, size, 0, nullptr, DI_NORMAL) != FALSE;
    }
    IconHandle CreateIconFromPixels(int width, int height, const std::uint32_t* argbTopDown) override {
        if (width <= 0 || height <= 0 || argbTopDown == nullptr) return 0;
        BITMAPV5HEADER bi{};
        bi.bV5Size = sizeof bi;
        bi.bV5Width = width;
        bi.bV5Height = -height;  // top-down rows
        bi.bV5Planes = 1;
        bi.bV5BitCount = 32;
        bi.bV5Compression = BI_BITFIELDS;
        bi.bV5RedMask = 0x00FF0000;
        bi.bV5GreenMask = 0x0000FF00;
        bi.bV5BlueMask = 0x000000FF;
        bi.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        UniqueGdiObject color;
        {
            const WindowDc screen(nullptr);
            color.Reset(::CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits,
                                           nullptr, 0));
        }
        if (!color || bits == nullptr) return 0;
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // Icons keep straight alpha: the pixels go in as they are.
        std::memcpy(bits, argbTopDown, count * sizeof(std::uint32_t));
        ::GdiFlush();

        // The mask marks fully transparent pixels, for drawing paths that ignore alpha. Rows of a
        // monochrome bitmap are padded to 16 bits.
        const int stride = ((width + 15) / 16) * 2;
        std::vector<BYTE> maskBits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((argbTopDown[static_cast<std::size_t>(y) * width + x] >> 24) == 0)
                    maskBits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        UniqueGdiObject mask(::CreateBitmap(width, height, 1, 1, maskBits.data()));
        if (!mask) return 0;

        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmColor = static_cast<HBITMAP>(color.Get());
        info.hbmMask = static_cast<HBITMAP>(mask.Get());
        return AsHandle(::CreateIconIndirect(&info));  // copies both bitmaps
    }

private:
    IconHandle AppIcon_ = 0;
};

class Win32ImageLists : public IImageLists {
public:
    ImageListHandle Create() override {
        return reinterpret_cast<ImageListHandle>(
            comctl::ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 0, kListGrowBy));
    }
    void Destroy(ImageListHandle list) override {
        if (list != 0) comctl::ImageList_Destroy(AsList(list));
    }
    int Count(ImageListHandle list) override { return list != 0 ? comctl::ImageList_GetImageCount(AsList(list)) : 0; }
    int AddIcon(ImageListHandle list, IconHandle icon) override {
        if (list == 0) return -1;
        int w = 0, h = 0;
        // The list would stretch a smaller picture; it is refused instead.
        if (!ReadIconSize(AsIcon(icon), w, h) || w < kImageSize || h < kImageSize) return -1;
        return comctl::ImageList_ReplaceIcon(AsList(list), -1, AsIcon(icon));
    }
    IconHandle GetIcon(ImageListHandle list, int index) override {
        if (list == 0 || index < 0 || index >= Count(list)) return 0;
        return AsHandle(comctl::ImageList_GetIcon(AsList(list), index, ILD_NORMAL));
    }
    bool Draw(ImageListHandle list, int index, std::uintptr_t dc, int x, int y) override {
        if (list == 0 || dc == 0 || index < 0 || index >= Count(list)) return false;
        return comctl::ImageList_Draw(AsList(list), index, reinterpret_cast<HDC>(dc), x, y, ILD_TRANSPARENT) != FALSE;
    }
};

}  // namespace
}  // namespace win32

template <> IIcons& DefaultService<IIcons>() {
    static win32::Win32Icons s;
    return s;
}
template <> IImageLists& DefaultService<IImageLists>() {
    static win32::Win32ImageLists s;
    return s;
}

}  // namespace pv
