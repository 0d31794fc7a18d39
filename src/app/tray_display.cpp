// The tray display: which icons are in the notification area, and the picture and tip of each.
#include "app/tray_display.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/tip_text.h"
#include "settings/language_table.h"
#include "settings/number_format.h"

namespace pv {

namespace {

constexpr char16_t kLabelSep[] = u": ";
// The rate line marks the directions with the arrows of the icons' pictures: down receives, up
// sends. It is the widest line of a tip, and words would leave the name no room in some languages.
constexpr char16_t kReceivingMark[] = u"\u2193 ";
constexpr char16_t kSendingMark[] = u"  \u2191 ";

}  // namespace

TTrayDisplay::TTrayDisplay(TInterfaceList& intfs, const TIconSets& sets, const TOptions& opts, const TRunState& run,
                           TMouseEvent onClick)
    : Intfs_(intfs), Sets_(sets), Opts_(opts), Run_(run), OnClick_(std::move(onClick)) {}

TTrayDisplay::~TTrayDisplay() noexcept = default;

std::u16string TTrayDisplay::Text(TTextId id) const { return GetLangText(Opts_.Language, id); }

TPictureKind TTrayDisplay::PictureKindOf(const TInterfaceEntry& e) {
    using K = TPictureKind;
    if (e.LinkState == kLinkDown) return K::Down;
    const bool inet = e.InetIcon && e.Internet;
    if (e.Received && e.Sent) return inet ? K::BothInet : K::Both;
    if (e.Sent) return inet ? K::SentOnlyInet : K::SentOnly;
    if (e.Received) return inet ? K::ReceivedOnlyInet : K::ReceivedOnly;
    return inet ? K::IdleInet : K::Idle;
}

TTrayDisplay::TEntryIcon* TTrayDisplay::SlotOf(const TInterfaceEntry& entry) {
    const auto it = TrayIcons_.find(&entry);
    return it == TrayIcons_.end() || !it->second.Icon ? nullptr : &it->second;
}

void TTrayDisplay::GivePicture(TEntryIcon& slot, const TIconSet& set, TPictureKind kind) {
    TGivenPicture wanted{&set, kind, PictureSize_, PanelSizes_, Light_};
    if (slot.Given == wanted) return;
    // A picture the set cannot give leaves the icon's picture as it is, and is not asked for again
    // until something changes.
    if (const IconHandle picture = Sets_.Picture(set, kind, PictureSizes(), Light_)) slot.Icon->SetIcon(picture);
    slot.Given = std::move(wanted);
}

std::span<const int> TTrayDisplay::PictureSizes() const {
    return PanelSizes_.empty() ? std::span<const int>(&PictureSize_, 1) : std::span<const int>(PanelSizes_);
}

void TTrayDisplay::SetTaskbar(int pictureSize, bool light, std::vector<int> panelSizes) {
    if (pictureSize < 1) pictureSize = kBasePictureSize;
    std::erase_if(panelSizes, [](int size) { return size < 1; });
    if (pictureSize == PictureSize_ && light == Light_ && panelSizes == PanelSizes_) return;
    PictureSize_ = pictureSize;
    PanelSizes_ = std::move(panelSizes);
    Light_ = light;
    // Every shown icon gets its picture at the new size or mode; hidden ones get theirs when shown.
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (Intfs_.Next(i, e)) {
        TEntryIcon* slot = SlotOf(*e);
        if (slot == nullptr || !slot->Icon->Visible() || slot->Given.Set == nullptr) continue;
        int setIndex = -1;
        if (const TIconSet* set = Sets_.FindIconSet(e->IconSet, setIndex)) GivePicture(*slot, *set, slot->Given.Kind);
    }
}

std::vector<std::u16string> TTrayDisplay::FigureLines(const TInterfaceEntry& e, const TNumberFormat& format,
                                                     bool rounded, bool withSpeed) const {
    const std::u16string& lang = Opts_.Language;
    const auto amount = [&](std::uint64_t bytes) {
        return rounded ? FormatSize(lang, bytes, format) : GroupDigits(bytes) + u' ' + Text(kTextBytes);
    };
    std::vector<std::u16string> lines;
    if (withSpeed && e.Key != kAllIntfsKey)
        lines.push_back(Text(kTextLinkSpeed) + kLabelSep + FormatSpeed(lang, e.LinkSpeed, format));
    lines.push_back(Text(kTextSent) + kLabelSep + amount(e.SentUnicast));
    lines.push_back(Text(kTextReceived) + kLabelSep + amount(e.RecvUnicast));
    if (Opts_.ShowRates)
        lines.push_back(kReceivingMark + FormatRate(lang, e.RecvRate, rounded, format) + kSendingMark +
                        FormatRate(lang, e.SentRate, rounded, format));
    return lines;
}

std::u16string TTrayDisplay::IntfHint(const TInterfaceEntry& e, const TNumberFormat& format) const {
    if (e.LinkState != kLinkUp) return ShortenName(IntfCaption(e), kMaxTipLength);
    const bool all = e.Key == kAllIntfsKey;
    const std::u16string name = all ? IntfCaption(e) : !e.Alias.empty() ? e.Alias : e.Description;
    // The figures as the options ask for them; rounded when exact ones would leave the name too
    // little room; and without the link speed when even those would (only a speed or amounts
    // near the 64-bit limit take that much).
    std::vector<std::u16string> lines = FigureLines(e, format, Opts_.UseRound, true);
    if (!FiguresFit(name.size(), lines, kMaxTipLength) && !Opts_.UseRound) lines = FigureLines(e, format, true, true);
    if (!FiguresFit(name.size(), lines, kMaxTipLength) && !all) lines = FigureLines(e, format, true, false);
    return JoinTip(name, lines, kMaxTipLength);
}

void TTrayDisplay::Tick() {
    Intfs_.Sample(Opts_.ExcludeSvc);
    // The pass may have shown an error box whose message loop saw the session end.
    if (Run_.Exiting) return;
    if (!IconsPrepared_) RefreshIconVisibility();
    ShowStates();
}

void TTrayDisplay::ShowStates() {
    const TNumberFormat format = LocaleNumberFormat();
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (Intfs_.Next(i, e)) {
        if (!e->OwnIcon && !e->FallbackIcon) continue;
        int setIndex = -1;
        const TIconSet* set = Sets_.FindIconSet(e->IconSet, setIndex);
        TEntryIcon* slot = SlotOf(*e);
        if (set == nullptr || slot == nullptr) continue;  // no icon set at all: picture and tip stay
        GivePicture(*slot, *set, PictureKindOf(*e));
        slot->Icon->SetHint(IntfHint(*e, format));
    }
}

void TTrayDisplay::EntryAdded(TInterfaceEntry& entry) {
    auto icon = std::make_unique<TTrayIcon>();
    icon->IntfKey = entry.Key;
    icon->OnMouseUp = OnClick_;
    TrayIcons_[&entry] = TEntryIcon{std::move(icon), 0, TGivenPicture{}};
}

void TTrayDisplay::EntryRemoved(TInterfaceEntry& entry) noexcept {
    const auto it = TrayIcons_.find(&entry);
    if (it == TrayIcons_.end()) return;
    std::unique_ptr<TTrayIcon> icon = std::move(it->second.Icon);
    TrayIcons_.erase(it);
    try {
        icon->SetVisible(false);
    } catch (...) {
        // Freeing the icon below removes it from the notification area as well.
    }
}

TTrayIcon* TTrayDisplay::TrayIconOf(const TInterfaceEntry& entry) const {
    const auto it = TrayIcons_.find(&entry);
    return it == TrayIcons_.end() ? nullptr : it->second.Icon.get();
}

std::optional<TPictureKind> TTrayDisplay::ShownPicture(const TInterfaceEntry& entry) const {
    const auto it = TrayIcons_.find(&entry);
    if (it == TrayIcons_.end() || it->second.Given.Set == nullptr) return std::nullopt;
    return it->second.Given.Kind;
}

void TTrayDisplay::AssignIconIds() {
    // Only an icon that has no number yet can bring a key the numbers were not settled over.
    if (std::none_of(TrayIcons_.begin(), TrayIcons_.end(),
                     [](const auto& icon) { return icon.second.Icon && icon.second.Id == 0; }))
        return;
    std::vector<std::u16string> present;
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (Intfs_.Next(i, e))
        if (e->Key != kAllIntfsKey) present.push_back(e->Key);
    // Settled over every interface ever seen (the settings file keeps a section for each) and the
    // present ones, so that two keys of one number keep theirs whichever came first.
    const std::uint64_t generation = Intfs_.StoreGeneration();
    const auto settled = [this](const std::u16string& key) {
        return (Numbering_.WithStored && Intfs_.StoreHasKey(key)) ||
               std::binary_search(Numbering_.Present.begin(), Numbering_.Present.end(), key);
    };
    if (!Numbering_.Numbers || Numbering_.StoreGeneration != generation || !std::all_of(present.begin(), present.end(), settled)) {
        const auto sorted = [](std::vector<std::u16string> keys) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            std::erase(keys, std::u16string_view(kAllIntfsKey));
            return keys;
        };
        Numbering_.Present = sorted(present);
        std::vector<std::u16string> keys = Intfs_.StoredKeys();
        keys.insert(keys.end(), present.begin(), present.end());
        keys = sorted(std::move(keys));
        // A file of more names than there are numbers: the present keys alone.
        Numbering_.WithStored = keys.size() <= TIconNumbers::kCapacity;
        if (!Numbering_.WithStored) keys = Numbering_.Present;
        Numbering_.Numbers.emplace(keys);
        Numbering_.Moved.clear();
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (const std::uint16_t id = Numbering_.Numbers->At(k); id != IconIdOfKey(keys[k]))
                Numbering_.Moved.emplace(std::move(keys[k]), id);
        Numbering_.StoreGeneration = generation;
    }
    const auto numberOf = [this](const std::u16string& key) {
        const auto moved = Numbering_.Moved.find(key);
        return moved != Numbering_.Moved.end() ? moved->second : IconIdOfKey(key);
    };
    // A second entry of one key takes the next number that nobody has (in a copy: the kept
    // numbers stay those of the keys alone).
    std::optional<TIconNumbers> extra;
    std::unordered_set<std::u16string_view> numbered;
    i = 0;
    while (Intfs_.Next(i, e)) {
        const auto it = TrayIcons_.find(e);
        if (it == TrayIcons_.end() || !it->second.Icon) continue;
        std::uint16_t id = kAllIntfsIconId;
        if (e->Key != kAllIntfsKey) {
            id = numbered.insert(e->Key).second ? numberOf(e->Key) : 0;
            if (id == 0) {
                if (!extra) extra = Numbering_.Numbers;
                id = extra->TakeFree(IconIdOfKey(e->Key));
            }
        }
        // Every number in use (65 535 icons): this icon keeps its window's number.
        if (id == 0) continue;
        it->second.Id = id;
        it->second.Icon->SetId(id);
    }
}

void TTrayDisplay::PreparePictures() const {
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (Intfs_.Next(i, e)) {
        if (!e->OwnIcon && e->Key != kAllIntfsKey) continue;
        int setIndex = -1;
        if (const TIconSet* set = Sets_.FindIconSet(e->IconSet, setIndex))
            Sets_.Picture(*set, TPictureKind::Down, PictureSizes(), Light_);
    }
}

void TTrayDisplay::RefreshIconVisibility() {
    IconsPrepared_ = true;
    AssignIconIds();
    bool someOwnIcon = false;
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (Intfs_.Next(i, e)) {
        int setIndex = -1;
        const TIconSet* set = Sets_.FindIconSet(e->IconSet, setIndex);
        TEntryIcon* slot = SlotOf(*e);
        if (set == nullptr || slot == nullptr) continue;
        TTrayIcon& icon = *slot->Icon;
        // A hidden icon is shown first with its set's link-down picture (renewed only when that
        // changed, e.g. after another set was chosen while the icon was hidden).
        if (!icon.Visible()) GivePicture(*slot, *set, TPictureKind::Down);
        if (e->OwnIcon) someOwnIcon = true;
        if (!e->FallbackIcon) icon.SetVisible(e->OwnIcon);
    }
    TInterfaceEntry* all = Intfs_.Find(kAllIntfsKey);
    TTrayIcon* allIcon = all != nullptr ? TrayIconOf(*all) : nullptr;
    if (allIcon == nullptr) return;
    if (!someOwnIcon) {
        if (!(all->FallbackIcon && allIcon->Visible())) {
            all->FallbackIcon = true;
            allIcon->SetVisible(true);
        }
    } else if (all->FallbackIcon) {
        all->FallbackIcon = false;
        if (!all->OwnIcon) allIcon->SetVisible(false);
    }
}

}  // namespace pv
