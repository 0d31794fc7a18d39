#include "iconsets/icon_sets.h"

#include <algorithm>
#include <array>

#include "iconsets/png_icon.h"
#include "iconsets/png_image.h"
#include "platform/dir_list.h"
#include "settings/paths_and_text.h"

namespace pv {

namespace {

constexpr std::array<const char16_t*, 5> kStateFiles = {u"001.png", u"002.png", u"003.png", u"004.png",
                                                        u"005.png"};
constexpr char16_t kOverlayFile[] = u"006.png";

}  // namespace

std::u16string TIconSets::IconSetsPath() {
    return IncludeTrailingPathDelimiter(ExeFolder() + kIconSetsFolder);
}

void TIconSets::Clear() noexcept {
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

int TIconSets::AddPicture(const TPngImage& image) {
    try {
        if (image.Empty()) return kNoPicture;
        TIcon icon(PngToIcon(image, clNone));
        if (icon.Empty() || ImageList_ == 0) return kNoPicture;
        return ImageLists().AddIcon(ImageList_, icon.Handle());
    } catch (...) {
        return kNoPicture;  // a picture that cannot be converted or added is left out, silently
    }
}

void TIconSets::LoadIconSet(const std::u16string& name) {
    const std::u16string folder = IncludeTrailingPathDelimiter(IconSetsPath() + name);
    for (const char16_t* file : kStateFiles)
        if (!DirList().FileExists(folder + file)) return;

    auto set = std::make_unique<TIconSet>();
    set->Name = name;
    std::array<TPngImage, 5> bases;
    std::array<std::int32_t*, 5> plain = {&set->Idle, &set->Both, &set->SentOnly, &set->ReceivedOnly, &set->Down};
    for (std::size_t i = 0; i < kStateFiles.size(); ++i) {
        try {
            bases[i].LoadFromFile(folder + kStateFiles[i]);
        } catch (...) {
            bases[i] = TPngImage{};
        }
        *plain[i] = AddPicture(bases[i]);
    }

    std::array<std::int32_t*, 4> inet = {&set->IdleInet, &set->BothInet, &set->SentOnlyInet, &set->ReceivedOnlyInet};
    TPngImage overlay;
    try {
        if (DirList().FileExists(folder + kOverlayFile)) overlay.LoadFromFile(folder + kOverlayFile);
    } catch (...) {
        overlay = TPngImage{};
    }
    // An overlay that cannot be read is treated like a missing one.
    if (!overlay.Empty()) {
        set->InetOverlay = AddPicture(overlay);
        for (std::size_t i = 0; i < inet.size(); ++i) {
            // A base that failed to load has no internet variant either.
            if (bases[i].Empty()) continue;
            try {
                const std::unique_ptr<TPngImage> composed = OverlayPng(bases[i], overlay, 0, 0, 255);
                *inet[i] = AddPicture(*composed);
            } catch (...) {
                *inet[i] = kNoPicture;
            }
        }
    } else {
        for (std::size_t i = 0; i < inet.size(); ++i) *inet[i] = *plain[i];
    }
    Sets_.push_back(std::move(set));
}

}  // namespace pv
