#pragma once
// The catalogue of icon sets: every subfolder of "IconSets" beside the executable that holds the
// state pictures "001.png" to "005.png" (and optionally the internet overlay "006.png") becomes
// one set whose pictures are added to the shared image list once, at start-up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/icons.h"

namespace pv {

class TPngImage;

inline constexpr char16_t kIconSetsFolder[] = u"IconSets";
inline constexpr int kNoPicture = -1;

// One loaded set: the image-list index of each of its pictures, -1 where it has none.
struct TIconSet {
    std::u16string Name;
    std::int32_t Idle = kNoPicture;
    std::int32_t IdleInet = kNoPicture;
    std::int32_t Both = kNoPicture;
    std::int32_t BothInet = kNoPicture;
    std::int32_t SentOnly = kNoPicture;
    std::int32_t SentOnlyInet = kNoPicture;
    std::int32_t ReceivedOnly = kNoPicture;
    std::int32_t ReceivedOnlyInet = kNoPicture;
    std::int32_t Down = kNoPicture;
    std::int32_t InetOverlay = kNoPicture;
};

class TIconSets {
public:
    TIconSets() = default;
    ~TIconSets() noexcept { Clear(); }
    TIconSets(const TIconSets&) = delete;
    TIconSets& operator=(const TIconSets&) = delete;

    // The shared image list the pictures go to (not owned); set before loading.
    void SetImageList(ImageListHandle list) { ImageList_ = list; }
    ImageListHandle ImageList() const { return ImageList_; }

    // Frees every record, last first; pictures already in the image list stay there.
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

    // The folder that holds the sets, with a trailing delimiter.
    static std::u16string IconSetsPath();

private:
    int AddPicture(const TPngImage& image);

    ImageListHandle ImageList_ = 0;
    std::vector<std::unique_ptr<TIconSet>> Sets_;
};

}  // namespace pv
