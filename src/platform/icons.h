#pragma once
// Icons and image lists. The units hold pictures only as opaque handles and image-list indices;
// the backend owns the pixels. Every picture of the program lives in one shared 16 x 16, 32-bit
// image list with alpha.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/service.h"
#include "platform/types.h"

namespace pv {

using IconHandle = std::uintptr_t;       // 0 = none
using ImageListHandle = std::uintptr_t;  // 0 = none

inline constexpr int kImageSize = 16;

class IIcons {
public:
    virtual ~IIcons() = default;
    // A copy of an icon, owned by the caller; 0 when the source is 0 or copying fails.
    virtual IconHandle CopyIcon(IconHandle icon) = 0;
    virtual void DestroyIcon(IconHandle icon) = 0;
    // The application's own icon (small size). Shared: never destroyed by the caller.
    virtual IconHandle AppIcon() = 0;
    // Size of an icon's picture; false when the handle is not a valid icon.
    virtual bool IconSize(IconHandle icon, int& width, int& height) = 0;
    // A new icon, owned by the caller, from top-down rows of 0xAARRGGBB pixels with straight
    // (not premultiplied) alpha; 0 when the size is not positive, the pixels are missing or the
    // system refuses.
    virtual IconHandle CreateIconFromPixels(int width, int height, const std::uint32_t* argbTopDown) = 0;
    // Draws an icon, blended by its alpha, size x size pixels with its top-left corner at (x, y) of a
    // device context (the backend's drawing surface, as a number); false when drawing failed.
    virtual bool DrawIcon(IconHandle icon, std::uintptr_t dc, int x, int y, int size) = 0;
    // A new icon, owned by the caller, that holds a copy of each picture (one per size, for a panel
    // that picks the size it draws); 0 when there is none or copying fails. A system whose icons
    // hold one picture keeps the first.
    virtual IconHandle CombineIcons(std::span<const IconHandle> pictures) {
        return pictures.empty() ? 0 : CopyIcon(pictures.front());
    }
};

class IImageLists {
public:
    virtual ~IImageLists() = default;
    // A new, empty list of 16 x 16 pictures in 32-bit colour with alpha.
    virtual ImageListHandle Create() = 0;
    virtual void Destroy(ImageListHandle list) = 0;
    virtual int Count(ImageListHandle list) = 0;
    // Adds a copy of the icon's picture; returns its index, or -1 when the list refuses it (a
    // picture smaller than 16 x 16, an invalid icon). A larger picture is fitted by the list.
    virtual int AddIcon(ImageListHandle list, IconHandle icon) = 0;
    // The picture at the index as a new icon owned by the caller; 0 when there is none.
    virtual IconHandle GetIcon(ImageListHandle list, int index) = 0;
    // Draws the picture at the index, blended by its alpha, with its top-left corner at (x, y) of a
    // device context (the backend's drawing surface, as a number); false when there is no such
    // picture or drawing failed.
    virtual bool Draw(ImageListHandle list, int index, std::uintptr_t dc, int x, int y) = 0;
};

inline IIcons& Icons() { return Service<IIcons>::Get(); }
inline IImageLists& ImageLists() { return Service<IImageLists>::Get(); }

// Owns one icon handle.
class TIcon {
public:
    TIcon() = default;
    explicit TIcon(IconHandle h) : Handle_(h) {}
    ~TIcon() noexcept { Reset(); }
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    TIcon(TIcon&& o) noexcept : Handle_(o.Release()) {}
    TIcon& operator=(TIcon&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    IconHandle Handle() const { return Handle_; }
    bool Empty() const { return Handle_ == 0; }
    IconHandle Release() {
        IconHandle h = Handle_;
        Handle_ = 0;
        return h;
    }
    void Reset(IconHandle h = 0) noexcept {
        if (Handle_ != 0 && Handle_ != h) Icons().DestroyIcon(Handle_);
        Handle_ = h;
    }
    // Makes this a copy of another icon (empty when the other is empty).
    void Assign(IconHandle other) { Reset(other != 0 ? Icons().CopyIcon(other) : 0); }

private:
    IconHandle Handle_ = 0;
};

// Owns one image list (the program's shared list of pictures). Components that draw from it without
// owning it (tray icons) register with FreeNotifier() and are told when it goes away.
class TImageList {
public:
    TImageList() : Handle_(ImageLists().Create()) {}
    ~TImageList() noexcept {
        FreeNotifier_.NotifyFree(this);
        if (Handle_ != 0) ImageLists().Destroy(Handle_);
    }
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    ImageListHandle Handle() const { return Handle_; }
    int Count() const { return Handle_ != 0 ? ImageLists().Count(Handle_) : 0; }
    // See IImageLists::AddIcon: the new index, or -1.
    int AddIcon(IconHandle icon) { return Handle_ != 0 ? ImageLists().AddIcon(Handle_, icon) : -1; }
    // The picture at the index as a new icon owned by the caller; 0 when there is none.
    IconHandle GetIcon(int index) const { return Handle_ != 0 ? ImageLists().GetIcon(Handle_, index) : 0; }
    bool Draw(int index, std::uintptr_t dc, int x, int y) const {
        return Handle_ != 0 && ImageLists().Draw(Handle_, index, dc, x, y);
    }
    TFreeNotifier& FreeNotifier() { return FreeNotifier_; }

private:
    ImageListHandle Handle_ = 0;
    TFreeNotifier FreeNotifier_;
};

}  // namespace pv
