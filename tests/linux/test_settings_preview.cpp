// The icon sets' previews in the settings window take the pictures the window's theme asks for: a
// set's light pictures for a light window, its own (dark-theme) pictures for a dark one; a window
// that does not say stays light. With the shipped sets, read by the Linux backend.
#include <gtest/gtest.h>

#include <vector>

#include "app/settings_form.h"
#include "netmon/interface_list.h"
#include "platform/linux/icon_store.h"

namespace pv {
namespace {

// The settings window as the form sees it: only the light-or-dark query matters here.
class TPreviewView : public ISettingsView {
public:
    WindowHandle Handle() const override { return 0; }
    TRect BoundsRect() const override { return {}; }
    void SetBounds(int, int, int, int) override {}
    std::uint32_t Dpi() const override { return 96; }
    TSize BoundsSizeAtDpi(std::uint32_t) const override { return {}; }
    bool Visible() const override { return false; }
    bool Minimized() const override { return false; }
    void ShowWindow(int) override {}
    void Show() override {}
    void Hide() override {}
    void SetCaption(const std::u16string&) override {}
    void MenuChanged(const TMenuItem&) override {}
    void ControlsChanged(const TSettingsControls&) override {}
};

class TThemedView : public TPreviewView {
public:
    bool Light = true;
    bool LightWindowPictures() const override { return Light; }
};

// The pixels of every picture of a set's preview row, in order.
std::vector<std::vector<std::uint32_t>> PreviewPixels(const TSettingsForm& form, int index) {
    std::vector<std::vector<std::uint32_t>> out;
    for (const TPlacedPicture& p : form.IconSetPreview(index, {0, 0, 212, 22}, 96)) {
        const auto pictures = linuxsys::IconPictures(p.Picture);
        out.push_back(pictures && !pictures->empty() ? linuxsys::FitPicture(pictures->front(), p.Size).Pixels
                                                     : std::vector<std::uint32_t>{});
    }
    return out;
}

TEST(SettingsPreviewTest, APreviewTakesTheLightOrDarkPicturesTheWindowAsksFor) {
    TTableSnapshot snapshot;
    TInterfaceList intfs(snapshot, nullptr);
    TIconSets sets;
    sets.LoadFromFolder();
    TOptions opts;
    int withLight = -1;  // a shipped set with pictures of its own for light backgrounds
    int withoutLight = -1;
    ASSERT_NE(sets.FindIconSet(u"Mono", withLight), nullptr) << "the shipped sets beside the test";
    ASSERT_NE(sets.FindIconSet(u"Default1", withoutLight), nullptr);

    TThemedView themed;
    TSettingsForm themedForm(themed, intfs, sets, opts, {});
    TPreviewView silent;
    TSettingsForm silentForm(silent, intfs, sets, opts, {});

    themed.Light = true;
    const auto monoLight = PreviewPixels(themedForm, withLight);
    const auto defaultLight = PreviewPixels(themedForm, withoutLight);
    themed.Light = false;
    const auto monoDark = PreviewPixels(themedForm, withLight);
    const auto defaultDark = PreviewPixels(themedForm, withoutLight);

    ASSERT_EQ(monoLight.size(), 6U);
    ASSERT_EQ(monoDark.size(), 6U);
    EXPECT_NE(monoLight, monoDark) << "a dark window shows the set's own pictures, not its light ones";
    EXPECT_EQ(defaultLight, defaultDark) << "a set without light pictures looks the same on both";
    EXPECT_EQ(PreviewPixels(silentForm, withLight), monoLight) << "a window that does not say stays light";
}

}  // namespace
}  // namespace pv
