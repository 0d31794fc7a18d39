#pragma once
// TTrayDisplay: the program's icons in the notification area. It keeps one icon per interface
// entry, decides on every tick and after every change which icons are shown, and gives each shown
// icon the picture and the tip of its entry's state.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/run_state.h"
#include "iconsets/icon_sets.h"
#include "netmon/interface_list.h"
#include "settings/number_format.h"
#include "settings/options.h"
#include "settings/text_ids.h"
#include "tray/icon_ids.h"
#include "tray/tray_icon.h"

namespace pv {

class TTrayDisplay {
public:
    // The parts it reads; they outlive it. Every icon's mouse releases go to `onClick`.
    TTrayDisplay(TInterfaceList& intfs, const TIconSets& sets, const TOptions& opts, const TRunState& run,
                 TMouseEvent onClick);
    ~TTrayDisplay() noexcept;
    TTrayDisplay(const TTrayDisplay&) = delete;
    TTrayDisplay& operator=(const TTrayDisplay&) = delete;

    // Every entry of the interface list gets its icon, with the click handler, when it joins the
    // list, and loses it (the icon leaves the tray first) when it leaves.
    void EntryAdded(TInterfaceEntry& entry);
    void EntryRemoved(TInterfaceEntry& entry) noexcept;
    // The tray icon of an entry of the interface list; nullptr when it has none (its creation failed).
    TTrayIcon* TrayIconOf(const TInterfaceEntry& entry) const;
    // The picture an entry's icon was given last; nullopt before its first one.
    std::optional<TPictureKind> ShownPicture(const TInterfaceEntry& entry) const;
    // When an icon has no number yet, settles the numbers anew over the keys of the settings file
    // and the entries (see TIconNumbers) and gives every icon its key's number: a shown icon whose
    // number changed moves to the new one. So an icon's number depends on the keys alone, not on the
    // order in which its interface and others came. Runs before icons are shown.
    void AssignIconIds();

    // One period: the interfaces are sampled, then every shown icon gets its entry's picture and tip.
    void Tick();
    // Every shown icon gets the picture and tip of its entry's state as last sampled (after a
    // choice was applied, without waiting for the next period).
    void ShowStates();
    // The taskbar's picture size and colour mode, and the sizes a panel picks among (empty: the
    // one size). A change gives every shown icon its picture anew; the same values again change
    // nothing.
    void SetTaskbar(int pictureSize, bool light, std::vector<int> panelSizes = {});
    int PictureSize() const { return PictureSize_; }
    bool LightTaskbar() const { return Light_; }
    // Which icons are in the notification area: each entry's own choice, and the all-interfaces
    // icon in place of the others when none of them is shown.
    void RefreshIconVisibility();
    bool IconsPrepared() const { return IconsPrepared_; }
    // Makes, ahead of time, the pictures the first period will show first: the link-down picture
    // of every icon that may then be shown (those shown by choice, and the all-interfaces icon).
    // Changes no icon.
    void PreparePictures() const;

    // The picture of an entry's state.
    static TPictureKind PictureKindOf(const TInterfaceEntry& entry);
    // The tip of a shown entry's icon, within the shell's limit. The locale's number separators
    // are read once per tick and passed down.
    std::u16string IntfHint(const TInterfaceEntry& entry, const TNumberFormat& format) const;

private:
    // The text of `id` in the chosen language.
    std::u16string Text(TTextId id) const;
    // The lines of a tip below the name: the link speed (when wanted and the entry has one), the
    // amounts sent and received, and the rates when they are shown.
    std::vector<std::u16string> FigureLines(const TInterfaceEntry& entry, const TNumberFormat& format, bool rounded,
                                            bool withSpeed) const;

    TInterfaceList& Intfs_;
    const TIconSets& Sets_;
    const TOptions& Opts_;
    const TRunState& Run_;
    TMouseEvent OnClick_;
    // The picture an icon was given last: which set's, which picture, at which size and mode.
    struct TGivenPicture {
        const TIconSet* Set = nullptr;
        TPictureKind Kind = TPictureKind::Idle;
        int Size = 0;
        std::vector<int> PanelSizes;
        bool Light = false;
        bool operator==(const TGivenPicture&) const = default;
    };
    struct TEntryIcon {
        std::unique_ptr<TTrayIcon> Icon;
        std::uint16_t Id = 0;  // 0 until AssignIconIds
        TGivenPicture Given;
    };
    // Gives an icon the set's picture of a kind at the taskbar's size, unless it has it already.
    void GivePicture(TEntryIcon& slot, const TIconSet& set, TPictureKind kind);
    TEntryIcon* SlotOf(const TInterfaceEntry& entry);
    // The entries' icons, by entry: the list allows two entries with one key, each with its icon.
    std::unordered_map<const TInterfaceEntry*, TEntryIcon> TrayIcons_;
    // The numbers last settled, kept while the settings file was not read anew and every present
    // key was among those settled (it has a section in the file, or it was present then): an
    // interface that comes back then costs a lookup, not a settling over every key the file knows.
    // Only the keys that did not get their preferred number are kept by name.
    struct TNumbering {
        std::uint64_t StoreGeneration = 0;
        bool WithStored = false;  // the file's keys were settled too (not when there were too many)
        std::vector<std::u16string> Present;  // the keys present at the settling, sorted
        std::unordered_map<std::u16string, std::uint16_t> Moved;  // keys whose number is not IconIdOfKey
        std::optional<TIconNumbers> Numbers;  // the numbers taken
    };
    TNumbering Numbering_;
    bool IconsPrepared_ = false;
    // The picture sizes an icon is given: the panel's sizes, else the one picture size.
    std::span<const int> PictureSizes() const;
    int PictureSize_ = kBasePictureSize;
    std::vector<int> PanelSizes_;
    bool Light_ = false;
};

}  // namespace pv
