#pragma once
// What one panel icon shows, in the program's terms (UTF-16 texts, 0xAARRGGBB pictures), and its
// translation into the values a StatusNotifierItem publishes.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/glib_handles.h"

namespace pv::sni {

// The sizes panels draw their icons at (16 and 22 for classic panels, 24 and 32 at higher scales,
// 48 for large panels and scaled docks); hosts pick the nearest and scale.
inline constexpr std::array<int, 5> kPanelIconSizes{16, 22, 24, 32, 48};
// The largest picture published; anything larger is refused as a mistake of the caller.
inline constexpr int kMaxPictureSize = 256;

// A picture: top-down rows of 0xAARRGGBB pixels with straight alpha, as the icon sets give them.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool operator==(const TPicture&) const = default;
};

// Makes the picture for a square size (the icon sets' size rule lives behind it).
using TPictureMaker = std::function<TPicture(int size)>;

// The pictures the maker gives at each of the sizes, in order.
std::vector<TPicture> MakePictures(const TPictureMaker& maker, std::span<const int> sizes = kPanelIconSizes);

// True when the picture has a size of 1 to kMaxPictureSize on each side and a pixel for each place.
bool IsValidPicture(const TPicture& picture);

enum class TItemStatus { Active, Passive, NeedsAttention };

// One icon as the panel shows it.
struct TPanelIcon {
    // Stable per interface (its key); the item's Id is made from it. Fixed when the icon is added.
    std::u16string Key;
    // The tip as the tray shows it: its first line is the interface's name (the item's Title and
    // the tooltip's title), the other lines the tooltip's body.
    std::u16string Tip;
    std::vector<TPicture> Pictures;
    TItemStatus Status = TItemStatus::Active;
};

// The tooltip's title and body in UTF-8. The body is escaped for the small HTML subset hosts
// render it with, so that a name holding '<' or '&' shows as written.
struct TTipText {
    std::string Title;
    std::string Body;
};
TTipText SplitTip(const std::u16string& tip);

// The item's Id: the program's name and the key, the same on every start.
std::string ItemId(const std::u16string& key);

const char* StatusName(TItemStatus status);

// a(iiay): per picture its width, height and pixels as A, R, G, B bytes (network byte order).
glib::TVariant PixmapsValue(const std::vector<TPicture>& pictures);

// (sa(iiay)ss): no icon name, no pictures, the title and the body.
glib::TVariant ToolTipValue(const TTipText& tip);

}  // namespace pv::sni
