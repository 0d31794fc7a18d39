/*
 * An in-memory registry of icons and image lists, each reached through one function-static
 * instance that the default services return. Icons are pictures kept by handle and handed out from
 * an ever-increasing counter. Image lists hold their own copies of pictures, scaled to kImageSize,
 * and GetIcon copies them back into the icon registry as new icons. Both record successful draws
 * in order, and the icon registry counts destroys and bad destroys.
 */
#include "fakes/fake_icons.h"

namespace pv {

template <> IIcons& DefaultService<IIcons>() { return fake::IconStore(); }
template <> IImageLists& DefaultService<IImageLists>() { return fake::ImageListStore(); }

namespace fake {

FakeIcons& IconStore() {
    static FakeIcons s;
    return s;
}
FakeImageLists& ImageListStore() {
    static FakeImageLists s;
    return s;
}

void ResetIconFakes() {
    IconStore() = FakeIcons{};
    ImageListStore() = FakeImageLists{};
    // The app icon is created right after the reset, so it takes the first handle, and Live() is 1
    // in a fresh state.
    IconStore().appIcon = IconStore().MakeSolid(kImageSize, kImageSize, -1, 0xFF2060C0u);
}

IconHandle FakeIcons::Make(FakePicture picture) {
    // Handles only grow, so a destroyed handle is never reused until the next reset.
    const IconHandle h = next++;
    icons[h] = std::move(picture);
    return h;
}

IconHandle FakeIcons::MakeSolid(int width, int height, int tag, std::uint32_t argb) {
    FakePicture p;
    p.width = width;
    p.height = height;
    p.argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    p.tag = tag;
    return Make(std::move(p));
}

// The copy is an independent picture under a new handle. The caller must destroy it.
IconHandle FakeIcons::CopyIcon(IconHandle icon) {
    auto it = icons.find(icon);
    if (it == icons.end()) return 0;
    return Make(it->second);
}

void FakeIcons::DestroyIcon(IconHandle icon) {
    // Destroying the app icon is ignored and counts neither as a destroy nor as an invalid one.
    if (icon == appIcon) return;  // shared; the system owns it
    if (icons.erase(icon) != 0) {
        ++destroyed;
    } else {
        ++invalidDestroys;
    }
}

bool FakeIcons::DrawIcon(IconHandle icon, std::uintptr_t dc, int x, int y, int size) {
    // Unlike the image-list Draw, a zero dc is accepted here.
    if (Picture(icon) == nullptr || size <= 0) return false;
    draws.push_back({icon, dc, x, y, size});
    return true;
}

bool FakeIcons::IconSize(IconHandle icon, int& width, int& height) {
    const FakePicture* p = Picture(icon);
    if (p == nullptr) return false;
    width = p->width;
    height = p->height;
    return true;
}

IconHandle FakeIcons::CreateIconFromPixels(int width, int height, const std::uint32_t* argbTopDown) {
    if (width <= 0 || height <= 0 || argbTopDown == nullptr) return 0;
    FakePicture p;
    p.width = width;
    p.height = height;
    p.argb.assign(argbTopDown, argbTopDown + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return Make(std::move(p));
}

// The pointer stays valid until that icon is destroyed or the store is reset.
const FakePicture* FakeIcons::Picture(IconHandle icon) const {
    auto it = icons.find(icon);
    return it == icons.end() ? nullptr : &it->second;
}

ImageListHandle FakeImageLists::Create() {
    const ImageListHandle h = next++;
    // Indexing with operator[] creates the empty list for the new handle.
    lists[h];
    return h;
}

int FakeImageLists::Count(ImageListHandle list) {
    auto it = lists.find(list);
    return it == lists.end() ? 0 : static_cast<int>(it->second.size());
}

int FakeImageLists::AddIcon(ImageListHandle list, IconHandle icon) {
    auto it = lists.find(list);
    const FakePicture* src = IconStore().Picture(icon);
    if (it == lists.end() || src == nullptr) return -1;
    // A picture smaller than the list size is rejected rather than enlarged.
    if (src->width < kImageSize || src->height < kImageSize) return -1;
    // Fit a larger picture by nearest-neighbour sampling, as a real list scales it.
    FakePicture fitted;
    fitted.width = kImageSize;
    fitted.height = kImageSize;
    fitted.tag = src->tag;
    fitted.argb.resize(kImageSize * kImageSize);
    // Each target pixel takes source row y*height/kImageSize and column x*width/kImageSize. For a
    // source twice kImageSize wide and high, target (x, y) reads source (2x, 2y).
    for (int y = 0; y < kImageSize; ++y)
        for (int x = 0; x < kImageSize; ++x)
            fitted.argb[y * kImageSize + x] =
                src->argb[static_cast<std::size_t>(y * src->height / kImageSize) * src->width +
                          x * src->width / kImageSize];
    it->second.push_back(std::move(fitted));
    return static_cast<int>(it->second.size()) - 1;
}

IconHandle FakeImageLists::GetIcon(ImageListHandle list, int index) {
    const FakePicture* p = Picture(list, index);
    // Each call makes a new icon in the icon registry, which the caller must destroy.
    return p == nullptr ? 0 : IconStore().Make(*p);
}

bool FakeImageLists::Draw(ImageListHandle list, int index, std::uintptr_t dc, int x, int y) {
    // Drawing fails for an unknown list, an index out of range or a zero dc, and nothing is then
    // recorded.
    if (Picture(list, index) == nullptr || dc == 0) return false;
    draws.push_back({list, index, dc, x, y});
    return true;
}

const FakePicture* FakeImageLists::Picture(ImageListHandle list, int index) const {
    auto it = lists.find(list);
    if (it == lists.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
    return &it->second[static_cast<std::size_t>(index)];
}

}  // namespace fake
}  // namespace pv
