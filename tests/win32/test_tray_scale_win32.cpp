// The tray's pictures at the scale the system runs at, and a light taskbar followed while the
// program runs: the icon the program hands to the shell against the set's picture of the system's
// small-icon size, decoded here from the set's files (the shipped sets beside the test program, and
// a set of fully opaque pictures made by the test).
// tests/win32/scales.sh runs these at 100, 125, 150, 175, 200 and 250 % and checks Wine's tray on
// the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>

#include "iconsets/icon_sets.h"
#include "iconsets/picture_size.h"
#include "iconsets/png_icon.h"
#include "iconsets/png_image.h"
#include "netmon/interface_list.h"
#include "platform/files.h"
#include "platform/icon_builder.h"
#include "platform/taskbar.h"
#include "platform/utf.h"
#include "platform/win32/dpi.h"
#include "platform/win32/handles.h"
#include "platform/win32/application.h"
#include "settings/ini_document.h"
#include "settings/options.h"
#include "unit/test_iconsets_pixels.h"
#include "unit/test_png_writer.h"
#include "win32/icon_pixels.h"
#include "win32/program_window.h"
#include "win32/pump.h"

namespace pv {
namespace {

// The small-icon size (SM_CXSMICON) at the scale steps of Windows' display settings.
struct TScaleStep {
    UINT Dpi;
    int SmallIcon;
};
constexpr TScaleStep kScaleSteps[] = {{96, 16}, {120, 20}, {144, 24}, {168, 28}, {192, 32}, {240, 40}};

// A hidden icon is shown with its set's link-down picture; it keeps it until a tick (none runs
// here: the program's timer is not started).
constexpr char16_t kDownFile[] = u"005.png";

// Environment set by tests/win32/scales.sh: the DPI it gave the Wine prefix, and the file by which
// the test says its icon is in the tray and the script says its screenshot is taken. Beside it,
// in the file of the same name with ".png" added, the test leaves the picture the tray must show.
constexpr char kScaleDpiVariable[] = "PV_SCALE_DPI";
constexpr char kScreenshotFlagVariable[] = "PV_TRAY_SHOT_FLAG";
constexpr DWORD kScreenshotWaitMs = 120000;

// Pulsivo.exe is per-monitor DPI aware through its manifest. The test program has no manifest, and
// an unaware thread is told the metrics of 96 DPI at every scale, so the test's thread takes the
// program's awareness while the program runs (Windows 10 1607 and later; Wine has it too).
class PerMonitorAwareThread {
public:
    PerMonitorAwareThread() {
        if (Set_ == nullptr) return;
        // Version 2 from Windows 10 1703 on; Wine 8 knows only the first version.
        Previous_ = Set_(kPerMonitorAwareV2);
        if (Previous_ == nullptr) Previous_ = Set_(kPerMonitorAware);
    }
    ~PerMonitorAwareThread() {
        if (Set_ != nullptr && Previous_ != nullptr) Set_(Previous_);
    }
    PerMonitorAwareThread(const PerMonitorAwareThread&) = delete;
    PerMonitorAwareThread& operator=(const PerMonitorAwareThread&) = delete;
    bool Active() const { return Previous_ != nullptr; }

private:
    using SetContextFn = HANDLE(WINAPI*)(HANDLE);
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE and _V2
    static inline const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
    static inline const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    const SetContextFn Set_ = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    HANDLE Previous_ = nullptr;
};

// The taskbar's colour setting of the current user, put back as it was (or removed) at the end.
class TaskbarColourSetting {
public:
    TaskbarColourSetting() {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (::RegGetValueW(HKEY_CURRENT_USER, Wide(kPersonalizeKey), Wide(kTaskbarLightValue), RRF_RT_REG_DWORD,
                           nullptr, &value, &size) == ERROR_SUCCESS)
            Original_ = value;
    }
    ~TaskbarColourSetting() {
        if (Original_) {
            Write(*Original_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, Wide(kPersonalizeKey), Wide(kTaskbarLightValue));
        }
    }
    TaskbarColourSetting(const TaskbarColourSetting&) = delete;
    TaskbarColourSetting& operator=(const TaskbarColourSetting&) = delete;

    static bool Write(DWORD value) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(kPersonalizeKey), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            return false;
        const win32::UniqueRegKey owned(key);
        return ::RegSetValueExW(key, Wide(kTaskbarLightValue), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof value) == ERROR_SUCCESS;
    }

private:
    static const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
    std::optional<DWORD> Original_;
};

// A settings file as it was before the test (or none), put back at the end. The program writes its
// settings files when it ends, so this outlives the program.
class SettingsFileKeeper {
public:
    explicit SettingsFileKeeper(std::u16string path) : Path_(std::move(path)) {
        Existed_ = Files().ReadFile(Path_, Original_);
    }
    ~SettingsFileKeeper() {
        if (Existed_) {
            Files().WriteFile(Path_, Original_);
        } else {
            Files().DeleteFile(Path_);
        }
    }
    SettingsFileKeeper(const SettingsFileKeeper&) = delete;
    SettingsFileKeeper& operator=(const SettingsFileKeeper&) = delete;

private:
    std::u16string Path_;
    std::string Original_;
    bool Existed_ = false;
};

// The real icon builder, telling the common-controls version of the test's choice: the version
// decides which kind of icon the program makes of a picture. Pulsivo.exe loads version 6 through
// its manifest and makes icons with alpha; this test program has no manifest and loads an older one.
class CommonControlsVersion : public IIconBuilder {
public:
    explicit CommonControlsVersion(std::uint32_t version) : Version_(version) {
        Service<IIconBuilder>::Override(this);
    }
    ~CommonControlsVersion() override { Service<IIconBuilder>::Override(nullptr); }
    CommonControlsVersion(const CommonControlsVersion&) = delete;
    CommonControlsVersion& operator=(const CommonControlsVersion&) = delete;

    std::uint32_t ComCtlVersion() override { return Version_; }
    IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) override {
        return Real_.CreateAlphaIcon(width, height, pixels);
    }
    IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                std::span<const std::uint8_t> mask) override {
        return Real_.CreateMaskedIcon(width, height, color, mask);
    }

private:
    std::uint32_t Version_;
    IIconBuilder& Real_ = DefaultService<IIconBuilder>();
};

// Pulsivo.exe's manifest (beside the test program) active on the test's thread: the common controls
// it asks for, as the program gets them.
class ProgramManifest {
public:
    ProgramManifest() {
        const std::u16string self = win32::TheApplication().ExePath();
        const std::u16string exe = self.substr(0, self.find_last_of(u'\\') + 1) + u"Pulsivo.exe";
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = reinterpret_cast<const wchar_t*>(exe.c_str());
        request.lpResourceName = MAKEINTRESOURCEW(1);  // the manifest of an executable
        Context_ = ::CreateActCtxW(&request);
        if (Context_ == INVALID_HANDLE_VALUE) return;
        if (!::ActivateActCtx(Context_, &Cookie_)) {
            ::ReleaseActCtx(Context_);
            Context_ = INVALID_HANDLE_VALUE;
        }
    }
    ~ProgramManifest() {
        if (!Active()) return;
        ::DeactivateActCtx(0, Cookie_);
        ::ReleaseActCtx(Context_);
    }
    ProgramManifest(const ProgramManifest&) = delete;
    ProgramManifest& operator=(const ProgramManifest&) = delete;
    bool Active() const { return Context_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE Context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR Cookie_ = 0;
};

// The common-controls versions the program knows: before 6.0 icons of colour and mask, from 6.0
// on icons with alpha (Pulsivo.exe's, and the ones its screenshots show).
struct TCommonControls {
    const char* Name;
    std::uint32_t Version;
};
constexpr TCommonControls kCommonControls5{"CommonControls5", 0x50052};
constexpr TCommonControls kCommonControls6{"CommonControls6", kComCtlVersion6};
void PrintTo(const TCommonControls& controls, std::ostream* out) { *out << controls.Name; }

// The system's word that the colour mode changed, sent to every top-level window as Windows sends it.
void BroadcastColourChange() {
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kImmersiveColorSet),
                          SMTO_ABORTIFHUNG, 5000, &answer);
    test::PumpFor(100);
}

// The link-down picture of a set at `size` pixels, decoded here from the sets beside the test
// program: the file drawn at that size where the set has one, else the picture the size rule makes
// from the sizes the set's folder holds.
TPngImage ExpectedPicture(const std::u16string& set, bool light, int size) {
    const test::TShippedVariant variant = light ? test::TShippedVariant::Light : test::TShippedVariant::Dark;
    std::u16string folder = TIconSets::IconSetsPath() + set + u"\\";
    if (light) folder += std::u16string(kLightFolder) + u"\\";
    std::u16string path;
    std::optional<TSizeChoice> choice;
    for (const test::TShippedPicture& p : test::kShippedPictures) {
        if (p.Set == set && p.Variant == variant && p.Size == size && std::u16string(p.File) == kDownFile) {
            path = TIconSets::IconSetsPath() + p.Path;
            choice = TSizeChoice{size, TSizeMethod::Exact, 1};
        }
    }
    if (!choice) {
        TPictureFamily family;
        if (!ReadPictureFamily(folder, family)) {
            ADD_FAILURE() << "no icon set at " << Utf16ToUtf8(folder);
            return {};
        }
        choice = ChooseSourceSize(family.Sizes, size);
        if (!choice) {
            ADD_FAILURE() << "no picture of " << size << " pixels in " << Utf16ToUtf8(folder);
            return {};
        }
        path = folder;
        if (choice->SourceSize != kBasePictureSize) path += Utf8ToUtf16(std::to_string(choice->SourceSize)) + u"\\";
        path += kDownFile;
    }
    for (char16_t& c : path)
        if (c == u'/') c = u'\\';
    TPngImage source;
    if (!source.LoadFromFile(path)) {
        ADD_FAILURE() << "cannot decode " << Utf16ToUtf8(path);
        return {};
    }
    return PictureOfSize(source, *choice, size);
}

// How many pixels of an icon differ from a picture (every pixel when the sizes differ). An icon
// with alpha (common controls 6.0) may keep its colours straight or multiplied by alpha; one
// without (older common controls, as this test program gets without a manifest) holds the picture
// blended over black, with a mask that is transparent exactly where the picture is. Colours may
// differ by one step of rounding; where a pixel is fully transparent its colour does not matter.
int DifferingPixels(const test::IconPixels& icon, const TPngImage& picture, std::string* first = nullptr) {
    if (icon.Width != picture.Width() || icon.Height != picture.Height() || picture.Empty())
        return icon.Width * icon.Height + 1;
    bool iconHasAlpha = false;
    for (const std::uint32_t c : icon.Color) iconHasAlpha = iconHasAlpha || (c >> 24) != 0;
    const auto colourMatches = [](std::uint32_t got, TColor want, unsigned alpha) {
        const unsigned channels[3] = {RedOf(want), GreenOf(want), BlueOf(want)};
        for (int i = 0; i < 3; ++i) {
            const int expected = static_cast<int>((channels[i] * alpha + 127) / 255);
            const int actual = static_cast<int>((got >> (16 - 8 * i)) & 0xFFu);
            if (actual < expected - 1 || actual > expected + 1) return false;
        }
        return true;
    };
    int straightWrong = 0, multipliedWrong = 0;
    std::string straightFirst, multipliedFirst;
    const auto note = [](int& count, std::string& where, int x, int y, std::uint32_t got, TColor want, unsigned a) {
        if (count++ > 0) return;
        std::ostringstream text;
        text << "(" << x << "," << y << "): icon 0x" << std::hex << got << ", picture colour 0x" << want
             << " alpha 0x" << a;
        where = text.str();
    };
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width()) +
                                  static_cast<std::size_t>(x);
            const unsigned a = picture.HasAlpha() ? picture.AlphaScanline(y)[x] : 255u;
            const TColor want = picture.Pixel(x, y);
            const std::uint32_t got = icon.Color[i];
            const bool shapeRight = iconHasAlpha ? (got >> 24) == a : icon.Mask[i] == (a == 0);
            const bool straight = shapeRight && (a == 0 || (iconHasAlpha && colourMatches(got, want, 255)));
            const bool multiplied = shapeRight && (a == 0 || colourMatches(got, want, a));
            if (!straight) note(straightWrong, straightFirst, x, y, got, want, a);
            if (!multiplied) note(multipliedWrong, multipliedFirst, x, y, got, want, a);
        }
    }
    const bool straightBetter = straightWrong <= multipliedWrong;
    if (first != nullptr) *first = straightBetter ? straightFirst : multipliedFirst;
    return straightBetter ? straightWrong : multipliedWrong;
}

// Checks that an icon shows a picture, naming the first differing pixel otherwise.
void ExpectIconShows(IconHandle icon, const TPngImage& picture, const char* what) {
    const test::IconPixels shown = test::ReadIcon(icon);
    std::string first;
    const int wrong = DifferingPixels(shown, picture, &first);
    EXPECT_EQ(wrong, 0) << what << ": " << shown.Width << " x " << shown.Height << " icon, " << picture.Width()
                        << " x " << picture.Height() << " picture; first difference " << first;
}

// The program with its real window, the all-interfaces icon showing a chosen set on a dark taskbar.
class TrayPicturesTest : public test::ProgramWindowTest {
protected:
    // With no common-controls version given, the program makes its icons as Pulsivo.exe does: with
    // the real icon builder, under the program's own manifest.
    TrayPicturesTest(std::u16string set, std::optional<TCommonControls> controls) : Set_(std::move(set)) {
        if (controls) {
            Controls_.emplace(controls->Version);
        } else {
            Manifest_.emplace();
        }
    }

    void SetUp() override {
        if (!Awareness_.Active()) GTEST_SKIP() << "the thread cannot be made DPI aware on this system";
        if (Manifest_) {
            ASSERT_TRUE(Manifest_->Active()) << "Pulsivo.exe's manifest, beside the test program";
        }
        ASSERT_TRUE(TaskbarColourSetting::Write(0));
        // The all-interfaces icon's set goes into the settings file before the program reads it.
        OptionsFile_.emplace(OptsFilePath());
        SettingsFile_.emplace(TInterfaceList::IntfsFilePath());
        TIniDocument store;
        store.WriteBool(kAllIntfsKey, kIniOwnIcon, true);
        store.WriteString(kAllIntfsKey, kIniIconSet, Set_);
        store.SaveToFile(TInterfaceList::IntfsFilePath());
        ProgramWindowTest::SetUp();
        // The icons go to the tray as after a change of the settings; no tick samples the
        // interfaces, so the all-interfaces icon keeps the picture it is shown with.
        if (program) program->Display()->RefreshIconVisibility();
    }
    void TearDown() override {
        ProgramWindowTest::TearDown();
        SettingsFile_.reset();
        OptionsFile_.reset();
    }

    TInterfaceEntry& AllEntry() const { return *program->Intfs()->Find(kAllIntfsKey); }
    const TTrayIcon& AllIcon() const { return *program->Display()->TrayIconOf(AllEntry()); }
    // The all-interfaces icon is in the tray with its set's link-down picture.
    void ExpectAllIconShown() const {
        ASSERT_NE(program->Intfs()->Find(kAllIntfsKey), nullptr);
        ASSERT_NE(program->Display()->TrayIconOf(AllEntry()), nullptr);
        ASSERT_TRUE(AllIcon().Visible());
        ASSERT_EQ(program->Display()->ShownPicture(AllEntry()), TPictureKind::Down) << "no tick has run";
        ASSERT_NE(AllIcon().CurrentIcon(), 0u);
        EXPECT_EQ(AllIcon().NotifyData().Icon, AllIcon().CurrentIcon()) << "the icon handed to the shell";
    }

    // With the flag variable set (by tests/win32/scales.sh), keeps the icon in the tray until the
    // script has taken its screenshot: the test writes the picture the tray must show, then creates
    // the flag file, whose text names the screenshot, once its icon is shown; the script deletes it
    // when the screenshot is taken.
    static void HoldForScreenshot(const TPngImage& picture, const char* name) {
        const char* flag = std::getenv(kScreenshotFlagVariable);
        if (flag == nullptr || *flag == '\0') return;
        // The script names the file by its Linux path, which Wine shows as drive Z:.
        std::u16string path = u"Z:" + Utf8ToUtf16(flag);
        for (char16_t& c : path)
            if (c == u'/') c = u'\\';
        std::vector<std::uint32_t> argb;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const TColor c = picture.Pixel(x, y);
                const std::uint32_t alpha = picture.HasAlpha() ? picture.AlphaScanline(y)[x] : 255u;
                argb.push_back(alpha << 24 | static_cast<std::uint32_t>(RedOf(c)) << 16 |
                               static_cast<std::uint32_t>(GreenOf(c)) << 8 | BlueOf(c));
            }
        const std::vector<std::uint8_t> png = test::RgbaPng(static_cast<std::uint32_t>(picture.Width()),
                                                            static_cast<std::uint32_t>(picture.Height()), argb);
        ASSERT_TRUE(Files().WriteFile(path + u".png", std::string(png.begin(), png.end()))) << flag;
        ASSERT_TRUE(Files().WriteFile(path, name)) << flag;
        const ULONGLONG end = ::GetTickCount64() + kScreenshotWaitMs;
        while (Files().FileExists(path) && ::GetTickCount64() < end) test::PumpFor(100);
        EXPECT_FALSE(Files().FileExists(path)) << "the screenshot was not taken";
    }

    const std::u16string Set_;

private:
    // In place before the program starts in SetUp: its windows are DPI aware, its icons of the
    // chosen kind; the registry value and both settings files are put back after it has ended.
    PerMonitorAwareThread Awareness_;
    std::optional<CommonControlsVersion> Controls_;
    std::optional<ProgramManifest> Manifest_;
    TaskbarColourSetting Colour_;
    std::optional<SettingsFileKeeper> OptionsFile_;
    std::optional<SettingsFileKeeper> SettingsFile_;
};

class TrayPicturesAtScale : public TrayPicturesTest, public ::testing::WithParamInterface<TCommonControls> {
protected:
    TrayPicturesAtScale() : TrayPicturesTest(kAllDefaultIconSet, GetParam()) {}
};

TEST_P(TrayPicturesAtScale, AllInterfacesIconHasTheSmallIconSizeAndTheSetsPictureOfIt) {
    const UINT dpi = win32::SystemDpi();
    if (const char* wanted = std::getenv(kScaleDpiVariable)) {
        ASSERT_EQ(dpi, static_cast<UINT>(std::atoi(wanted))) << "the prefix runs at the scale it was given";
    }
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    for (const TScaleStep& step : kScaleSteps) {
        if (step.Dpi == dpi) {
            EXPECT_EQ(size, step.SmallIcon) << dpi << " DPI";
        }
    }
    // The size at the DPI of the taskbar's monitor: Wine gives every monitor the system's DPI, so
    // this is the system's small-icon size here (on Windows it may differ per monitor).
    EXPECT_EQ(Taskbar().SmallIconSize(), size);
    EXPECT_EQ(program->Display()->PictureSize(), size);
    EXPECT_FALSE(program->Display()->LightTaskbar());

    ASSERT_NO_FATAL_FAILURE(ExpectAllIconShown());
    const test::IconPixels shown = test::ReadIcon(AllIcon().CurrentIcon());
    EXPECT_EQ(shown.Width, size);
    EXPECT_EQ(shown.Height, size);
    const TPngImage picture = ExpectedPicture(Set_, false, size);
    ExpectIconShows(AllIcon().CurrentIcon(), picture, "the all-interfaces icon");
    // The screenshots show the icons Pulsivo.exe makes. (Wine's shell32 also sends the tray a
    // colour-and-mask icon whose width is no multiple of 16 with its mask cut short, so such an icon
    // loses its last rows in Wine's tray at 125 and 150 %; Windows hands the shell the icon itself.)
    if (GetParam().Version == kCommonControls6.Version) HoldForScreenshot(picture, "shipped");
}

INSTANTIATE_TEST_SUITE_P(IconKinds, TrayPicturesAtScale, ::testing::Values(kCommonControls5, kCommonControls6),
                         [](const ::testing::TestParamInfo<TCommonControls>& info) {
                             return std::string(info.param.Name);
                         });

class TrayPicturesOnLightTaskbar : public TrayPicturesTest {
protected:
    // The set with pictures of its own for a light taskbar.
    TrayPicturesOnLightTaskbar() : TrayPicturesTest(u"Mono", kCommonControls6) {}
};

TEST_F(TrayPicturesOnLightTaskbar, MonoTurnsBlackWhenTheTaskbarTurnsLightAndWhiteAgain) {
    ASSERT_NO_FATAL_FAILURE(ExpectAllIconShown());
    const int size = program->Display()->PictureSize();
    ASSERT_EQ(size, ::GetSystemMetrics(SM_CXSMICON));
    const TPngImage white = ExpectedPicture(Set_, false, size);
    const TPngImage black = ExpectedPicture(Set_, true, size);
    // The two pictures tell the modes apart.
    ASSERT_GT(DifferingPixels(test::ReadIcon(AllIcon().CurrentIcon()), black), 0);
    ExpectIconShows(AllIcon().CurrentIcon(), white, "dark taskbar at the start");

    const struct {
        bool Light;
        const TPngImage& Picture;
        const char* What;
    } switches[] = {{true, black, "light taskbar"}, {false, white, "dark taskbar again"}};
    for (const auto& to : switches) {
        ASSERT_TRUE(TaskbarColourSetting::Write(to.Light ? 1 : 0));
        BroadcastColourChange();
        EXPECT_EQ(program->Display()->LightTaskbar(), to.Light) << to.What;
        ExpectIconShows(AllIcon().CurrentIcon(), to.Picture, to.What);
        // Windows sends the message several times per switch: the same setting again renews nothing.
        const IconHandle shown = AllIcon().CurrentIcon();
        BroadcastColourChange();
        EXPECT_EQ(AllIcon().CurrentIcon(), shown) << to.What << ", the message repeated";
    }
}

// The program run from a folder of the test's own: its language file copied from beside the test
// program, and an icon set whose pictures are fully opaque (PNG colour type 2: no alpha channel, no
// transparent colour), at 16 pixels and in size folders of 20, 24, 28 and 40: the sizes whose rows
// of mask bits are padded. The rest of the application is the real one.
class ProgramWithOpaqueSet : public IApplication {
public:
    static constexpr char16_t kSet[] = u"Opaque";
    static constexpr int kSizes[] = {kBasePictureSize, 20, 24, 28, 40};

    ProgramWithOpaqueSet() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        Folder_ = std::u16string(reinterpret_cast<const char16_t*>(temp)) + u"pulsivo-opaque-set\\";
        RemoveAll();
        const std::u16string real = win32::TheApplication().ExePath();
        const std::u16string sets = Folder_ + u"IconSets\\" + kSet + u"\\";
        for (const std::u16string& dir : {Folder_, Folder_ + u"IconSets\\", sets}) Files().CreateDir(dir);
        std::string languages;
        Files().ReadFile(real.substr(0, real.find_last_of(u'\\') + 1) + u"PvoLangs.ini", languages);
        Files().WriteFile(Folder_ + u"PvoLangs.ini", languages);
        for (const int size : kSizes) {
            std::u16string dir = sets;
            if (size != kBasePictureSize) {
                dir += Utf8ToUtf16(std::to_string(size)) + u"\\";
                Files().CreateDir(dir);
            }
            for (int n = 1; n <= 6; ++n)
                Files().WriteFile(dir + u"00" + static_cast<char16_t>(u'0' + n) + u".png", OpaquePicture(size, n));
        }
        Service<IApplication>::Override(this);
    }
    ~ProgramWithOpaqueSet() override {
        Service<IApplication>::Override(nullptr);
        RemoveAll();
    }
    ProgramWithOpaqueSet(const ProgramWithOpaqueSet&) = delete;
    ProgramWithOpaqueSet& operator=(const ProgramWithOpaqueSet&) = delete;

    std::u16string Title() const override { return win32::TheApplication().Title(); }
    void SetTitle(const std::u16string& title) override { win32::TheApplication().SetTitle(title); }
    WindowHandle OwnerWindow() const override { return win32::TheApplication().OwnerWindow(); }
    std::u16string ExePath() const override { return Folder_ + u"Pulsivo.exe"; }
    std::vector<std::u16string> Arguments() const override { return {}; }

private:
    // Picture n: a blue gradient, each size and picture its own.
    static std::string OpaquePicture(int size, int n) {
        test::TPngLayout png;
        png.width = static_cast<std::uint32_t>(size);
        png.height = static_cast<std::uint32_t>(size);
        png.colorType = kPngRgb;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                png.rows.insert(png.rows.end(), {static_cast<std::uint8_t>(20 + 150 * x / size),
                                                 static_cast<std::uint8_t>(20 + 150 * y / size),
                                                 static_cast<std::uint8_t>(255 - 20 * n)});
        const std::vector<std::uint8_t> bytes = test::WritePng(png);
        return std::string(bytes.begin(), bytes.end());
    }
    void RemoveAll() {
        const std::u16string sets = Folder_ + u"IconSets\\" + kSet + u"\\";
        for (const int size : kSizes) {
            const std::u16string dir = size == kBasePictureSize ? sets : sets + Utf8ToUtf16(std::to_string(size)) + u"\\";
            for (int n = 1; n <= 6; ++n) Files().DeleteFile(dir + u"00" + static_cast<char16_t>(u'0' + n) + u".png");
            if (size != kBasePictureSize) Files().RemoveDir(dir);
        }
        Files().RemoveDir(sets);
        Files().RemoveDir(Folder_ + u"IconSets\\");
        Files().DeleteFile(Folder_ + u"PvoLangs.ini");
        Files().RemoveDir(Folder_);
    }

    std::u16string Folder_;
};

class TrayPicturesOfAnOpaqueSet : public TrayPicturesTest {
protected:
    TrayPicturesOfAnOpaqueSet() : TrayPicturesTest(ProgramWithOpaqueSet::kSet, std::nullopt) {}

private:
    ProgramWithOpaqueSet Folder_;
};

TEST_F(TrayPicturesOfAnOpaqueSet, AllInterfacesIconIsOpaqueInItsAlphaAndShowsWhole) {
    ASSERT_NO_FATAL_FAILURE(ExpectAllIconShown());
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    ASSERT_EQ(program->Display()->PictureSize(), size);
    const TPngImage picture = ExpectedPicture(Set_, false, size);
    ExpectIconShows(AllIcon().CurrentIcon(), picture, "the all-interfaces icon");
    // Pulsivo.exe's kind of icon: with alpha, opaque everywhere, so that the shell draws it from its
    // alpha alone. A colour-and-mask icon is drawn through its mask, and Wine's shell32 hands the
    // tray a mask without its row padding: at 20, 24, 28 and 40 pixels its last rows are read from
    // the colour bitmap, and a block of the picture shows inverted.
    const test::IconPixels shown = test::ReadIcon(AllIcon().CurrentIcon());
    int notOpaque = 0;
    for (const std::uint32_t c : shown.Color) notOpaque += (c >> 24) != 0xFFu;
    EXPECT_EQ(notOpaque, 0) << "of " << shown.Color.size() << " pixels";
    HoldForScreenshot(picture, "opaque");
}

// Every window of the program that hears that a setting, the display or its DPI changed leads to the
// program's one check of the taskbar: the taskbar's monitor may be another than the settings
// window's. The check is seen here by the colour mode the tray follows.
TEST_F(TrayPicturesOnLightTaskbar, EveryWindowOfTheProgramLeadsToTheTaskbarCheck) {
    ASSERT_NO_FATAL_FAILURE(ExpectAllIconShown());
    ASSERT_NE(window->Controls(), nullptr);
    COMBOBOXINFO list{};
    list.cbSize = sizeof list;
    ASSERT_TRUE(::GetComboBoxInfo(window->Controls()->Control(TControlId::ComboBoxIntf), &list));
    const struct {
        const char* What;
        HWND Window;
    } windows[] = {
        {"the settings window", window->Hwnd()},
        {"its owner", reinterpret_cast<HWND>(win32::TheApplication().OwnerWindow())},
        {"the all-interfaces icon's window", reinterpret_cast<HWND>(AllIcon().NotifyData().Wnd)},
        {"the interface drop-down's list", list.hwndList},
    };
    const std::u16string colourSetting = kImmersiveColorSet;
    const struct {
        const char* What;
        UINT Message;
        LPARAM (*Argument)(const std::u16string& setting, RECT& bounds);
    } messages[] = {
        {"WM_SETTINGCHANGE", WM_SETTINGCHANGE,
         [](const std::u16string& setting, RECT&) { return reinterpret_cast<LPARAM>(setting.c_str()); }},
        {"WM_DISPLAYCHANGE", WM_DISPLAYCHANGE, [](const std::u16string&, RECT&) { return LPARAM{0}; }},
        {"WM_DPICHANGED", WM_DPICHANGED,
         [](const std::u16string&, RECT& bounds) { return reinterpret_cast<LPARAM>(&bounds); }},
    };
    for (const auto& message : messages) {
        for (const auto& to : windows) {
            SCOPED_TRACE(std::string(message.What) + " to " + to.What);
            // Each time the other mode than the tray shows: only the check makes the tray follow.
            const bool light = !program->Display()->LightTaskbar();
            ASSERT_TRUE(TaskbarColourSetting::Write(light ? 1 : 0));
            RECT bounds{};
            ::GetWindowRect(to.Window, &bounds);
            const UINT dpi = win32::SystemDpi();
            ::SendMessageW(to.Window, message.Message, MAKEWPARAM(dpi, dpi), message.Argument(colourSetting, bounds));
            EXPECT_EQ(program->Display()->LightTaskbar(), light);
            EXPECT_TRUE(::IsWindow(to.Window));
        }
    }
}

}  // namespace
}  // namespace pv
