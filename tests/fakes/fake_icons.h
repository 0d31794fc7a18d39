#pragma once
// In-memory icons and image lists: every icon is a picture of straight-alpha pixels that tests can
// read back; the registry counts what was created and destroyed.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/icons.h"

namespace pv::fake {

struct FakePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // top-down rows, 0xAARRGGBB, straight alpha
    int tag = 0;                      // free for tests: tells pictures apart
};

class FakeIcons : public IIcons {
public:
    IconHandle CopyIcon(IconHandle icon) override;
    void DestroyIcon(IconHandle icon) override;
    IconHandle AppIcon() override { return appIcon; }
    bool IconSize(IconHandle icon, int& width, int& height) override;
    IconHandle CreateIconFromPixels(int width, int height, const std::uint32_t* argbTopDown) override;
    bool DrawIcon(IconHandle icon, std::uintptr_t dc, int x, int y, int size) override;

    // Creates an icon from a picture, as a backend's icon builder would.
    IconHandle Make(FakePicture picture);
    // A plain picture of a given size and tag.
    IconHandle MakeSolid(int width, int height, int tag, std::uint32_t argb = 0xFF000000u);
    const FakePicture* Picture(IconHandle icon) const;
    std::size_t Live() const { return icons.size(); }  // icons not yet destroyed (app icon included)

    std::map<IconHandle, FakePicture> icons;
    IconHandle next = 0x50000;
    IconHandle appIcon = 0;
    int destroyed = 0;
    int invalidDestroys = 0;  // destroying an unknown handle: a double free in real life
    struct DrawnIcon {
        IconHandle icon;
        std::uintptr_t dc;
        int x, y, size;
    };
    std::vector<DrawnIcon> draws;  // every successful DrawIcon, in order
};

class FakeImageLists : public IImageLists {
public:
    ImageListHandle Create() override;
    void Destroy(ImageListHandle list) override { lists.erase(list); }
    int Count(ImageListHandle list) override;
    int AddIcon(ImageListHandle list, IconHandle icon) override;
    IconHandle GetIcon(ImageListHandle list, int index) override;
    bool Draw(ImageListHandle list, int index, std::uintptr_t dc, int x, int y) override;

    const FakePicture* Picture(ImageListHandle list, int index) const;

    struct Drawn {
        ImageListHandle list;
        int index;
        std::uintptr_t dc;
        int x, y;
    };
    std::map<ImageListHandle, std::vector<FakePicture>> lists;
    std::vector<Drawn> draws;  // every successful Draw, in order
    ImageListHandle next = 0x60000;
};

FakeIcons& IconStore();
FakeImageLists& ImageListStore();
void ResetIconFakes();

}  // namespace pv::fake
