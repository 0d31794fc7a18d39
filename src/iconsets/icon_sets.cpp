#include "iconsets/icon_sets.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "iconsets/picture_size.h"
#include "iconsets/png_icon.h"
#include "iconsets/png_image.h"
#include "platform/dir_list.h"
#include "platform/png.h"
#include "base/paths.h"
#include "base/text.h"

namespace pv {

namespace {

constexpr std::array<const char16_t*, 5> kStateFiles = {u"001.png", u"002.png", u"003.png", u"004.png",
                                                        u"005.png"};
constexpr char16_t kOverlayFile[] = u"006.png";

// A size folder's name: the decimal pixel size without leading zeros, other than the top level's.
bool SizeFolderName(const std::u16string& name, int& size) {
    if (name.empty() || name.size() > 4 || name.front() == u'0') return false;
    int value = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > static_cast<int>(kMaxPngSide) || value == kBasePictureSize) return false;
    size = value;
    return true;
}

std::u16string SizeText(int size) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + size % 10));
        size /= 10;
    } while (size > 0);
    return text;
}

}  // namespace

bool ReadPictureFamily(const std::u16string& folder, TPictureFamily& family) {
    family = TPictureFamily{};
    family.Folder = folder;
    for (const char16_t* file : kStateFiles)
        if (!DirList().FileExists(folder + file)) return false;
    family.Sizes.push_back(kBasePictureSize);
    if (DirList().FileExists(folder + kOverlayFile)) family.OverlaySizes.push_back(kBasePictureSize);
    for (const TDirEntry& e : DirList().List(folder)) {
        int size = 0;
        if (!e.Directory || e.Hidden || e.System || !SizeFolderName(e.Name, size)) continue;
        // One listing per size folder tells which of the pictures it holds.
        bool files[6] = {};
        for (const TDirEntry& f : DirList().List(IncludeTrailingPathDelimiter(folder + e.Name))) {
            if (f.Directory) continue;
            const std::u16string name = LowerCaseText(f.Name);
            for (std::size_t i = 0; i < kStateFiles.size(); ++i) files[i] = files[i] || name == kStateFiles[i];
            files[5] = files[5] || name == kOverlayFile;
        }
        if (!(files[0] && files[1] && files[2] && files[3] && files[4])) continue;
        family.Sizes.push_back(size);
        if (files[5]) family.OverlaySizes.push_back(size);
    }
    std::sort(family.Sizes.begin(), family.Sizes.end());
    std::sort(family.OverlaySizes.begin(), family.OverlaySizes.end());
    return true;
}

const TPictureFamily& TIconSets::Family(const TIconSet& set, bool light) const {
    if (!set.FamiliesRead) {
        set.FamiliesRead = true;
        ReadPictureFamily(set.Folder, set.Dark);  // without its pictures now, no sizes
        TPictureFamily family;
        if (ReadPictureFamily(IncludeTrailingPathDelimiter(set.Folder + kLightFolder), family))
            set.Light = std::move(family);
    }
    return light && set.Light ? *set.Light : set.Dark;
}

std::u16string TIconSets::IconSetsPath() {
    return IncludeTrailingPathDelimiter(ShippedDataFolder() + kIconSetsFolder);
}

void TIconSets::Clear() noexcept {
    Combined_.clear();
    Pictures_.clear();
    while (!Sets_.empty()) Sets_.pop_back();
}

TIconSet* TIconSets::GetIconSet(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Sets_[static_cast<std::size_t>(index)].get();
}

TIconSet* TIconSets::FindIconSet(const std::u16string& name, int& index) const {
    index = -1;
    const std::u16string wanted = LowerCaseText(name);
    for (int i = Count() - 1; i >= 0; --i) {
        if (LowerCaseText(Sets_[static_cast<std::size_t>(i)]->Name) == wanted) {
            index = i;
            return Sets_[static_cast<std::size_t>(i)].get();
        }
    }
    if (Sets_.empty()) return nullptr;
    index = 0;
    return Sets_.front().get();
}

void TIconSets::LoadFromFolder() {
    Clear();
    std::vector<std::u16string> names;
    for (const TDirEntry& e : DirList().List(IconSetsPath())) {
        // Hidden and system entries are not listed, as a plain directory search leaves them out.
        if (e.Hidden || e.System || !e.Directory) continue;
        if (e.Name == u"." || e.Name == u"..") continue;
        if (TrimText(e.Name).empty()) continue;
        names.push_back(e.Name);
    }
    // File systems list folders in different orders (NTFS by name, FAT by creation, others by
    // hash). Sorting by name without regard to case makes the first set -- the fallback of
    // FindIconSet -- the same everywhere; the plain name breaks ties so the order is total.
    std::vector<std::pair<std::u16string, std::u16string>> keyed;
    keyed.reserve(names.size());
    for (auto& n : names) keyed.emplace_back(LowerCaseText(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    for (const auto& k : keyed) LoadIconSet(k.second);
}

void TIconSets::LoadIconSet(const std::u16string& name) {
    const std::u16string folder = IncludeTrailingPathDelimiter(IconSetsPath() + name);
    for (const char16_t* file : kStateFiles)
        if (!DirList().FileExists(folder + file)) return;
    auto set = std::make_unique<TIconSet>();
    set->Name = name;
    set->Folder = folder;
    // Nothing more is read here: Family reads the size folders and Picture decodes each picture,
    // on first use.
    Sets_.push_back(std::move(set));
}

TPngImage TIconSets::SizedImage(const TPictureFamily& family, const std::vector<int>& sizes, const char16_t* file,
                                int size) const {
    const std::optional<TSizeChoice> choice = ChooseSourceSize(sizes, size);
    if (!choice) return {};
    const std::u16string path =
        choice->SourceSize == kBasePictureSize
            ? family.Folder + file
            : IncludeTrailingPathDelimiter(family.Folder + SizeText(choice->SourceSize)) + file;
    TPngImage source;
    if (!source.LoadFromFile(path)) return {};
    ++DecodedFiles_;
    // A top-level picture of another square size is taken at the size it has.
    if (choice->SourceSize == kBasePictureSize && source.Width() == source.Height() &&
        source.Width() != kBasePictureSize) {
        const int side = source.Width();
        const std::optional<TSizeChoice> own = ChooseSourceSize(std::span<const int>(&side, 1), size);
        return own ? PictureOfSize(source, *own, size) : TPngImage{};
    }
    return PictureOfSize(source, *choice, size);
}

std::size_t TIconSets::PictureCount() const {
    std::size_t n = 0;
    for (const auto& [key, icon] : Pictures_) n += icon.Empty() ? 0 : 1;
    return n;
}

IconHandle TIconSets::Picture(const TIconSet& set, TPictureKind kind, int size, bool light) const {
    if (size < 1 || size > static_cast<int>(kMaxPngSide)) return 0;
    const TPictureFamily& family = Family(set, light);
    const TPictureKey key{family.Folder, static_cast<int>(kind), size};
    if (const auto it = Pictures_.find(key); it != Pictures_.end()) return it->second.Handle();

    // The overlay of the light pictures is the set's own one when the light folder has none.
    const TPictureFamily& overlays = !family.OverlaySizes.empty() ? family : Family(set, false);
    const int k = static_cast<int>(kind);
    TPngImage image;
    try {
        if (kind == TPictureKind::Overlay) {
            image = SizedImage(overlays, overlays.OverlaySizes, kOverlayFile, size);
        } else if (k < static_cast<int>(TPictureKind::Overlay)) {
            image = SizedImage(family, family.Sizes, kStateFiles[static_cast<std::size_t>(k)], size);
        } else {
            // An internet picture: the state picture with the overlay over it; without a readable
            // overlay, the state picture itself.
            const std::size_t state = static_cast<std::size_t>(k - static_cast<int>(TPictureKind::IdleInet));
            image = SizedImage(family, family.Sizes, kStateFiles[state], size);
            const TPngImage overlay =
                image.Empty() ? TPngImage{} : SizedImage(overlays, overlays.OverlaySizes, kOverlayFile, size);
            if (!overlay.Empty()) image = std::move(*OverlayPng(image, overlay, 0, 0, 255));
        }
    } catch (...) {
        image = TPngImage{};  // a picture that cannot be made is left out, silently
    }
    // Kept also when there is none, so that a broken file is read once.
    TIcon icon(image.Empty() ? 0 : PngToIcon(image, clNone));
    const IconHandle handle = icon.Handle();
    Pictures_.emplace(key, std::move(icon));
    return handle;
}

IconHandle TIconSets::Picture(const TIconSet& set, TPictureKind kind, std::span<const int> sizes, bool light) const {
    if (sizes.size() == 1) return Picture(set, kind, sizes.front(), light);
    TCombinedKey key{Family(set, light).Folder, static_cast<int>(kind), std::vector<int>(sizes.begin(), sizes.end())};
    if (const auto it = Combined_.find(key); it != Combined_.end()) return it->second.Handle();
    std::vector<IconHandle> pictures;
    pictures.reserve(sizes.size());
    for (const int size : sizes)
        if (const IconHandle picture = Picture(set, kind, size, light)) pictures.push_back(picture);
    TIcon icon(pictures.empty() ? 0 : Icons().CombineIcons(pictures));
    const IconHandle handle = icon.Handle();
    Combined_.emplace(std::move(key), std::move(icon));
    return handle;
}

}  // namespace pv
