#pragma once
// The catalogue of icon sets: every subfolder of "IconSets" beside the executable that holds the
// state pictures "001.png" to "005.png" (and optionally the internet overlay "006.png") becomes
// one set. Loading reads only which sets there are; which sizes a set holds is read when its first
// picture is asked for, and a picture is decoded when first asked for.
//
// A set may hold the same pictures at more sizes, in subfolders named by the pixel size ("20",
// "24", "32", ...; a size folder without all of 001-005 is ignored), and pictures for a light
// taskbar in a subfolder "light" of the same layout. Pictures of any size are made on first use
// from the nearest size the set has (see picture_size.h) and kept.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/icons.h"

namespace pv {

class TPngImage;

inline constexpr char16_t kIconSetsFolder[] = u"IconSets";

// The pictures of a set, by what they show. The internet variants are a state picture with the
// overlay laid over it.
enum class TPictureKind : int {
    Idle,
    Both,
    SentOnly,
    ReceivedOnly,
    Down,
    Overlay,
    IdleInet,
    BothInet,
    SentOnlyInet,
    ReceivedOnlyInet,
};
inline constexpr int kPictureKindCount = 10;
inline constexpr int kBasePictureSize = 16;  // the pictures at a set's top level
inline constexpr char16_t kLightFolder[] = u"light";
// Menus and the settings window are drawn on light backgrounds whatever the taskbar's mode, so
// their pictures are a set's light ones where it has them.
inline constexpr bool kLightWindowPictures = true;

// The pictures of one folder of a set (its own, or its "light" folder): the sizes of which it
// holds every state picture (the top level's 16 pixels first), and those of which it holds the
// overlay.
struct TPictureFamily {
    std::u16string Folder;  // with a trailing delimiter
    std::vector<int> Sizes;
    std::vector<int> OverlaySizes;
};

// One loaded set: its name, and which pictures its folders hold (read on first use, through
// TIconSets::Family).
struct TIconSet {
    std::u16string Name;
    std::u16string Folder;  // with a trailing delimiter
    mutable bool FamiliesRead = false;
    mutable TPictureFamily Dark;                  // the set's own folder
    mutable std::optional<TPictureFamily> Light;  // its "light" folder, when that holds 001-005
};

class TIconSets {
public:
    TIconSets() = default;
    ~TIconSets() noexcept { Clear(); }
    TIconSets(const TIconSets&) = delete;
    TIconSets& operator=(const TIconSets&) = delete;

    // Frees every record, last first, and every picture made.
    void Clear() noexcept;
    int Count() const { return static_cast<int>(Sets_.size()); }
    // Clears, then loads every set folder of the IconSets folder, in name order.
    void LoadFromFolder();
    // Loads one set folder by name; adds a record only when all five state pictures exist.
    void LoadIconSet(const std::u16string& name);
    // The record at the index, or nullptr when the index is not below Count. Records stay valid
    // until the next Clear.
    TIconSet* GetIconSet(int index) const;
    // The set whose name matches without regard to case (the last loaded of several), else the
    // first set with index 0; nullptr and -1 when the catalogue is empty.
    TIconSet* FindIconSet(const std::u16string& name, int& index) const;

    // The picture of a kind at `size` pixels, from the set's light pictures when `light` is set
    // and the set has them. Made on first use and kept by the catalogue (valid until Clear); 0
    // when the set lacks the picture or it cannot be read.
    IconHandle Picture(const TIconSet& set, TPictureKind kind, int size, bool light) const;
    // The picture of a kind at each of `sizes` in one icon (see IIcons::CombineIcons); the plain
    // picture for one size. Kept like Picture's; 0 when no size gives a picture.
    IconHandle Picture(const TIconSet& set, TPictureKind kind, std::span<const int> sizes, bool light) const;
    // The family of a set's pictures for a dark or a light taskbar (the set's own when it has no
    // light pictures). Its folders are read on the first call for the set; a set whose pictures
    // went missing since it was loaded then has no sizes.
    const TPictureFamily& Family(const TIconSet& set, bool light) const;
    // How many pictures are made and kept, and how many files were decoded for them.
    std::size_t PictureCount() const;
    std::size_t DecodedFileCount() const { return DecodedFiles_; }

    // The folder that holds the sets, with a trailing delimiter.
    static std::u16string IconSetsPath();

private:
    // The picture of a file of the family at `size` pixels (empty when it has none or it cannot be
    // read): the file of the size the size rule chooses among `sizes`, scaled.
    TPngImage SizedImage(const TPictureFamily& family, const std::vector<int>& sizes, const char16_t* file,
                         int size) const;

    std::vector<std::unique_ptr<TIconSet>> Sets_;
    // Key: the family's folder, the kind, the size.
    using TPictureKey = std::tuple<std::u16string, int, int>;
    mutable std::map<TPictureKey, TIcon> Pictures_;
    // The combined pictures; key: the family's folder, the kind, the sizes.
    using TCombinedKey = std::tuple<std::u16string, int, std::vector<int>>;
    mutable std::map<TCombinedKey, TIcon> Combined_;
    mutable std::size_t DecodedFiles_ = 0;
};

// Reads which sizes a family folder holds (its top level counts as 16 pixels); false when the top
// level lacks one of 001-005.
bool ReadPictureFamily(const std::u16string& folder, TPictureFamily& family);

}  // namespace pv
