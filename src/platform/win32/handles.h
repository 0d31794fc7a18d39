#pragma once
// One small owning type per kind of Windows handle: non-copyable, movable, released in the destructor.
#include <windows.h>

#include <objbase.h>
#include <uxtheme.h>

#include <utility>

#include "platform/win32/late_bound.h"

namespace pv::win32 {

template <class H, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : H_(h) {}
    ~UniqueHandle() noexcept { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : H_(o.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    H Get() const { return H_; }
    explicit operator bool() const { return Traits::Valid(H_); }
    H Release() {
        H h = H_;
        H_ = Traits::Invalid();
        return h;
    }
    void Reset(H h = Traits::Invalid()) noexcept {
        if (Traits::Valid(H_)) Traits::Close(H_);
        H_ = h;
    }

private:
    H H_ = Traits::Invalid();
};

struct KernelHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool Valid(HMODULE h) { return h != nullptr; }
    static void Close(HMODULE h) { ::FreeLibrary(h); }
};
struct WindowTraits {
    static HWND Invalid() { return nullptr; }
    static bool Valid(HWND h) { return h != nullptr; }
    static void Close(HWND h) { ::DestroyWindow(h); }
};
struct IconTraits {
    static HICON Invalid() { return nullptr; }
    static bool Valid(HICON h) { return h != nullptr; }
    static void Close(HICON h) { ::DestroyIcon(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static bool Valid(HGDIOBJ h) { return h != nullptr; }
    static void Close(HGDIOBJ h) { ::DeleteObject(h); }
};
struct DcTraits {
    static HDC Invalid() { return nullptr; }
    static bool Valid(HDC h) { return h != nullptr; }
    static void Close(HDC h) { ::DeleteDC(h); }
};
struct MenuTraits {
    static HMENU Invalid() { return nullptr; }
    static bool Valid(HMENU h) { return h != nullptr; }
    static void Close(HMENU h) { ::DestroyMenu(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static bool Valid(HKEY h) { return h != nullptr; }
    static void Close(HKEY h) { ::RegCloseKey(h); }
};

struct HookTraits {
    static HHOOK Invalid() { return nullptr; }
    static bool Valid(HHOOK h) { return h != nullptr; }
    static void Close(HHOOK h) { ::UnhookWindowsHookEx(h); }
};

struct ThemeTraits {
    static HTHEME Invalid() { return nullptr; }
    static bool Valid(HTHEME h) { return h != nullptr; }
    static void Close(HTHEME h) { uxtheme::CloseThemeData(h); }
};

// A buffered paint; its end copies the buffer onto the target.
struct PaintBufferTraits {
    static HPAINTBUFFER Invalid() { return nullptr; }
    static bool Valid(HPAINTBUFFER h) { return h != nullptr; }
    static void Close(HPAINTBUFFER h) { uxtheme::EndBufferedPaint(h, TRUE); }
};

using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;
using UniqueFile = UniqueHandle<HANDLE, FileHandleTraits>;
using UniqueModule = UniqueHandle<HMODULE, ModuleTraits>;
using UniqueWindow = UniqueHandle<HWND, WindowTraits>;
using UniqueIcon = UniqueHandle<HICON, IconTraits>;
using UniqueGdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits>;
using UniqueDc = UniqueHandle<HDC, DcTraits>;
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;
using UniqueRegKey = UniqueHandle<HKEY, RegKeyTraits>;
using UniqueHook = UniqueHandle<HHOOK, HookTraits>;
using UniqueTheme = UniqueHandle<HTHEME, ThemeTraits>;
using UniquePaintBuffer = UniqueHandle<HPAINTBUFFER, PaintBufferTraits>;

// A window's device context (GetDC; nullptr: the screen's), released to the window.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) noexcept : Hwnd_(hwnd), Dc_(::GetDC(hwnd)) {}
    ~WindowDc() noexcept { Release(); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    WindowDc(WindowDc&& o) noexcept : Hwnd_(o.Hwnd_), Dc_(std::exchange(o.Dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&& o) noexcept {
        if (this != &o) {
            Release();
            Hwnd_ = o.Hwnd_;
            Dc_ = std::exchange(o.Dc_, nullptr);
        }
        return *this;
    }
    HDC Get() const { return Dc_; }
    explicit operator bool() const { return Dc_ != nullptr; }

private:
    void Release() noexcept {
        if (Dc_ != nullptr) ::ReleaseDC(Hwnd_, std::exchange(Dc_, nullptr));
    }

    HWND Hwnd_ = nullptr;
    HDC Dc_ = nullptr;
};

// An object selected into a device context for a scope; the object it replaced is selected back
// at the end. Nothing is selected into a missing context, and a failed selection restores nothing.
// Not for regions (SelectObject answers those with a region kind, not an object).
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept
        : Dc_(dc), Previous_(dc != nullptr && object != nullptr ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() noexcept { Restore(); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    SelectedObject(SelectedObject&& o) noexcept : Dc_(o.Dc_), Previous_(std::exchange(o.Previous_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&& o) noexcept {
        if (this != &o) {
            Restore();
            Dc_ = o.Dc_;
            Previous_ = std::exchange(o.Previous_, nullptr);
        }
        return *this;
    }
    explicit operator bool() const { return Previous_ != nullptr; }

private:
    void Restore() noexcept {
        if (Previous_ != nullptr) ::SelectObject(Dc_, std::exchange(Previous_, nullptr));
    }

    HDC Dc_ = nullptr;
    HGDIOBJ Previous_ = nullptr;
};

}  // namespace pv::win32
