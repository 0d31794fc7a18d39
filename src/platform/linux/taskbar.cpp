// The panel as the tray icons need to know it on Linux. Hosts pick the picture of the size they
// draw at from those an item offers, so every icon offers the sizes panels use; light or dark is
// the desktop's colour scheme (desktop_scheme.h).
#include "platform/taskbar.h"

#include "platform/linux/desktop_scheme.h"
#include "platform/linux/panel_icon.h"

namespace pv {
namespace linuxsys {
namespace {

// The size a classic panel draws a status icon at: the one a single picture would be made for.
constexpr int kClassicPanelIconSize = 22;
// The size of a menu's or a list's pictures at 100 % (GTK's menu icon size), as on Windows.
constexpr int kMenuIconSize = 16;

class LinuxTaskbar : public ITaskbar {
public:
    int SmallIconSize() override { return kClassicPanelIconSize; }
    // Pictures in menus and lists, at a scale.
    int SmallIconSizeForDpi(std::uint32_t dpi) override {
        return static_cast<int>((kMenuIconSize * dpi + 48) / 96);
    }
    bool LightTheme() override { return PanelSchemeIsLight(); }
    std::vector<int> PanelPictureSizes() override {
        return {sni::kPanelIconSizes.begin(), sni::kPanelIconSizes.end()};
    }
};

}  // namespace
}  // namespace linuxsys

template <> ITaskbar& DefaultService<ITaskbar>() {
    static linuxsys::LinuxTaskbar s;
    return s;
}

}  // namespace pv
