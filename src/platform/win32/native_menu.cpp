#include "platform/win32/native_menu.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/common_controls.h"
#include "platform/win32/dib.h"
#include "platform/win32/wstr.h"

namespace pv::win32 {

HBITMAP PremultipliedBitmap(HIMAGELIST images, int index) {
    if (images == nullptr || index < 0 || index >= comctl::ImageList_GetImageCount(images)) return nullptr;
    UniqueIcon icon(comctl::ImageList_GetIcon(images, index, ILD_NORMAL));
    return icon ? PremultipliedBitmap(icon.Get()) : nullptr;
}

HBITMAP PremultipliedBitmap(HICON icon) {
    if (icon == nullptr) return nullptr;
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return nullptr;
    UniqueGdiObject color(info.hbmColor);
    UniqueGdiObject mask(info.hbmMask);
    BITMAP bm{};
    if (!color || ::GetObjectW(color.Get(), sizeof bm, &bm) == 0) return nullptr;
    const int w = bm.bmWidth;
    const int h = bm.bmHeight;
    BITMAPINFO bi = win32::TopDown32BitInfo(w, h);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    std::vector<std::uint32_t> mk(px.size(), 0);
    {
        const WindowDc screen(nullptr);
        if (::GetDIBits(screen.Get(), static_cast<HBITMAP>(color.Get()), 0, static_cast<UINT>(h), px.data(), &bi,
                        DIB_RGB_COLORS) == 0)
            return nullptr;
        if (mask)
            ::GetDIBits(screen.Get(), static_cast<HBITMAP>(mask.Get()), 0, static_cast<UINT>(h), mk.data(), &bi,
                        DIB_RGB_COLORS);
    }
    bool hasAlpha = false;
    for (std::uint32_t p : px) hasAlpha = hasAlpha || (p >> 24) != 0;
    void* bits = nullptr;
    HBITMAP out = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (out == nullptr) return nullptr;
    auto* dst = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < px.size(); ++i) {
        std::uint32_t p = px[i];
        // A picture without alpha takes its transparency from the mask.
        const std::uint32_t a = hasAlpha ? p >> 24 : ((mk[i] & 0x00FFFFFFu) != 0 ? 0u : 255u);
        const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255;
        const std::uint32_t g = ((p >> 8) & 0xFF) * a / 255;
        const std::uint32_t b = (p & 0xFF) * a / 255;
        dst[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    ::GdiFlush();
    return out;
}

namespace {

struct MenuBuilder {
    HIMAGELIST images;
    UINT nextCommand;
    BuiltMenu& out;

    HMENU Build(TMenuItem& parent, bool bar) {
        HMENU menu = bar ? ::CreateMenu() : ::CreatePopupMenu();
        if (menu == nullptr) return nullptr;
        UINT position = 0;
        for (auto& child : parent.Items) Insert(menu, position++, *child);
        return menu;
    }

    void Insert(HMENU menu, UINT position, TMenuItem& item) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        if (item.IsSeparator()) {
            mii.fMask = MIIM_FTYPE;
            mii.fType = MFT_SEPARATOR;
            ::InsertMenuItemW(menu, position, TRUE, &mii);
            return;
        }
        mii.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID;
        mii.dwTypeData = const_cast<wchar_t*>(W(item.Caption));
        mii.fState = (item.Checked ? MFS_CHECKED : 0u) | (item.Enabled ? 0u : MFS_DISABLED) |
                     (item.Default ? MFS_DEFAULT : 0u);
        if (!item.Items.empty()) {
            HMENU sub = Build(item, false);
            if (sub == nullptr) return;
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
            mii.wID = 0;
        } else {
            mii.wID = item.Command != 0 ? item.Command : nextCommand++;
            out.Commands[mii.wID] = &item;
        }
        HBITMAP bmp = item.Picture != 0 ? PremultipliedBitmap(reinterpret_cast<HICON>(item.Picture))
                                        : PremultipliedBitmap(images, item.ImageIndex);
        if (bmp != nullptr) {
            // Windows blends a 32-bit premultiplied item bitmap onto the menu's light background,
            // which is why menus take a set's light pictures; Wine draws its transparent pixels
            // black.
            out.Bitmaps.emplace_back(bmp);
            mii.fMask |= MIIM_BITMAP;
            mii.hbmpItem = bmp;
        }
        if (!::InsertMenuItemW(menu, position, TRUE, &mii) && mii.hSubMenu != nullptr) ::DestroyMenu(mii.hSubMenu);
    }
};

}  // namespace

TMenuItem* BuiltMenu::Command(UINT id) const {
    auto it = Commands.find(id);
    return it != Commands.end() ? it->second : nullptr;
}

BuiltMenu BuildMenu(TMenuItem& items, const MenuBuildOptions& options) {
    BuiltMenu out;
    MenuBuilder builder{options.Images, options.FirstCommand, out};
    out.Menu.Reset(builder.Build(items, options.Bar));
    return out;
}

bool DispatchWaitingMessages() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(m.wParam));  // left for the loop that owns it
            return false;
        }
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
    return true;
}

bool PrepareMenuFor(HWND owner) {
    ::SetForegroundWindow(owner);
    return DispatchWaitingMessages();
}

TMenuItem* TrackMenuAt(TMenuItem& items, HIMAGELIST images, HWND owner, POINT at) {
    BuiltMenu built = BuildMenu(items, {.Images = images});
    if (!built.Menu) return nullptr;
    const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY |
                       (::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    const BOOL chosen = ::TrackPopupMenu(built.Menu.Get(), flags, at.x, at.y, 0, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
    return chosen > 0 ? built.Command(static_cast<UINT>(chosen)) : nullptr;
}

}  // namespace pv::win32
