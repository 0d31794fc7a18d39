#pragma once
// The taskbar as the tray icons need to know it: the size of its small-icon slots (or the sizes a
// panel picks among) and whether it is drawn light or dark.
#include <cstdint>
#include <vector>

#include "platform/service.h"

namespace pv {

// The taskbar's colour setting: a value under the user's Personalize key; 1 means light. Read for
// the taskbar only ("AppsUseLightTheme" is about windows).
inline constexpr char16_t kPersonalizeKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr char16_t kTaskbarLightValue[] = u"SystemUsesLightTheme";
// The setting name that WM_SETTINGCHANGE carries when the colour mode changed.
inline constexpr char16_t kImmersiveColorSet[] = u"ImmersiveColorSet";

class ITaskbar {
public:
    virtual ~ITaskbar() = default;
    // The small-icon size (SM_CXSMICON) at the DPI of the monitor that holds the taskbar: the
    // picture size of a notification-area icon.
    virtual int SmallIconSize() = 0;
    // The small-icon size at a DPI (96 = 100 %).
    virtual int SmallIconSizeForDpi(std::uint32_t dpi) = 0;
    // True when the taskbar is light; false when it is dark or the setting is missing.
    virtual bool LightTheme() = 0;
    // The sizes a tray icon's picture is given in when the panel picks among several (a Linux
    // panel host chooses by its own size and scale); empty: the one picture of SmallIconSize.
    virtual std::vector<int> PanelPictureSizes() { return {}; }
};

inline ITaskbar& Taskbar() { return Service<ITaskbar>::Get(); }

}  // namespace pv
