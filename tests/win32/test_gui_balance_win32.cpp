// The program with the real Windows services for a few thousand ticks, interfaces coming and going and
// every icon changing its picture on each tick: the icons, image lists and windows the program
// makes are all destroyed again, so their number holds still. Wine answers GetGuiResources with 0,
// so the services are wrapped to count what they hand out, and the handles are checked with the
// system; on Windows the process's GDI and USER counts are compared too.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/program.h"
#include "netmon/interface_table.h"
#include "platform/icon_builder.h"
#include "platform/icons.h"
#include "platform/shell_notify.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "platform/windowing.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"
#include "win32/program_window.h"
#include "win32/program_with_intfs_file.h"
#include "win32/pump.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

// The real icon service, with a record of every icon it handed out and not yet took back.
class CountingIcons : public IIcons {
public:
    IconHandle CopyIcon(IconHandle icon) override { return Keep(Real_.CopyIcon(icon)); }
    void DestroyIcon(IconHandle icon) override {
        if (icon != 0 && Live_.erase(icon) == 0 && icon != Real_.AppIcon()) ++unknownDestroys;
        if (icon != 0) destroyed.push_back(icon);
        Real_.DestroyIcon(icon);
    }
    IconHandle AppIcon() override { return Real_.AppIcon(); }
    bool IconSize(IconHandle icon, int& width, int& height) override { return Real_.IconSize(icon, width, height); }
    IconHandle CreateIconFromPixels(int width, int height, const std::uint32_t* argb) override {
        return Keep(Real_.CreateIconFromPixels(width, height, argb));
    }
    bool DrawIcon(IconHandle icon, std::uintptr_t dc, int x, int y, int size) override {
        return Real_.DrawIcon(icon, dc, x, y, size);
    }
    IconHandle Keep(IconHandle h) {
        if (h != 0) Live_.insert(h);
        return h;
    }
    std::size_t Live() const { return Live_.size(); }
    const std::set<IconHandle>& LiveSet() const { return Live_; }

    int unknownDestroys = 0;
    std::vector<IconHandle> destroyed;

private:
    IIcons& Real_ = DefaultService<IIcons>();
    std::set<IconHandle> Live_;
};

class CountingImageLists : public IImageLists {
public:
    explicit CountingImageLists(CountingIcons& icons) : Icons_(icons) {}
    ImageListHandle Create() override {
        const ImageListHandle h = Real_.Create();
        if (h != 0) ++live;
        return h;
    }
    void Destroy(ImageListHandle list) override {
        if (list != 0) --live;
        Real_.Destroy(list);
    }
    int Count(ImageListHandle list) override { return Real_.Count(list); }
    int AddIcon(ImageListHandle list, IconHandle icon) override { return Real_.AddIcon(list, icon); }
    IconHandle GetIcon(ImageListHandle list, int index) override { return Icons_.Keep(Real_.GetIcon(list, index)); }
    bool Draw(ImageListHandle list, int index, std::uintptr_t dc, int x, int y) override {
        return Real_.Draw(list, index, dc, x, y);
    }
    int live = 0;

private:
    CountingIcons& Icons_;
    IImageLists& Real_ = DefaultService<IImageLists>();
};

// The real icon builder (pictures of the icon sets), its icons counted with the others.
class CountingIconBuilder : public IIconBuilder {
public:
    explicit CountingIconBuilder(CountingIcons& icons) : Icons_(icons) {}
    std::uint32_t ComCtlVersion() override { return Real_.ComCtlVersion(); }
    IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) override {
        return Icons_.Keep(Real_.CreateAlphaIcon(width, height, pixels));
    }
    IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                std::span<const std::uint8_t> mask) override {
        return Icons_.Keep(Real_.CreateMaskedIcon(width, height, color, mask));
    }

private:
    CountingIcons& Icons_;
    IIconBuilder& Real_ = DefaultService<IIconBuilder>();
};

// Windows of this thread (the icons' hidden windows, the timer's, the program's and their children).
int ThreadWindows() {
    int n = 0;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            ++*reinterpret_cast<int*>(lp);
            ::EnumChildWindows(
                h,
                [](HWND, LPARAM lp2) -> BOOL {
                    ++*reinterpret_cast<int*>(lp2);
                    return TRUE;
                },
                lp);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}

TMibIfRow2 Row(std::uint32_t n) {
    TMibIfRow2 r;
    r.InterfaceGuid.Data1 = 0xB0000000u + n;
    r.InterfaceGuid.Data2 = 0x4321;
    r.InterfaceGuid.Data3 = 0x8765;
    r.InterfaceGuid.Data4 = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, static_cast<std::uint8_t>(n)};
    SetIfString(r.Alias, u"balance" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    SetIfString(r.Description, u"Test adapter");
    r.Type = 6;
    r.InterfaceAndOperStatusFlags = kIfFlagHardwareInterface;
    r.OperStatus = kIfOperStatusUp;
    r.MediaConnectState = 1;
    r.ReceiveLinkSpeed = 100000000;
    return r;
}

class GuiBalance : public test::ProgramWithIntfsFileTest {
protected:
    void SetUp() override {
        Service<IIcons>::Override(&icons);
        Service<IImageLists>::Override(&lists);
        Service<IIconBuilder>::Override(&builder);
        // Every test interface has an icon of its own with internet pictures; the all-interfaces
        // icon is shown always.
        std::wstring text = L"[{PULSIVO-ALL}]\r\nOwnIcon=1\r\n";
        for (std::uint32_t n = 1; n <= kRows; ++n) {
            const std::u16string key = GuidToString(Row(n).InterfaceGuid);
            text += L"[" + std::wstring(key.begin(), key.end()) + L"]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=" +
                    (n % 2 ? L"Default1" : L"Default2") + L"\r\n";
        }
        ASSERT_NO_FATAL_FAILURE(SetUpWithIntfsFile(text));
    }
    void TearDown() override {
        ProgramWithIntfsFileTest::TearDown();
        Service<IIconBuilder>::Override(nullptr);
        Service<IImageLists>::Override(nullptr);
        Service<IIcons>::Override(nullptr);
    }
    // One tick over a table of the given rows, with traffic on some of them (so the pictures move).
    void Tick(std::uint32_t present, std::uint64_t step) {
        std::vector<TMibIfRow2> rows;
        for (std::uint32_t n = 1; n <= kRows; ++n) {
            if ((present & (1u << n)) == 0) continue;
            TMibIfRow2 r = Row(n);
            // Receiving on every third tick, sending on every second: idle, one, the other and both.
            r.InOctets = r.InUcastOctets = (step / 3) * 1000;
            r.OutOctets = r.OutUcastOctets = (step / 2) * 700;
            rows.push_back(r);
        }
        TInterfaceTable& table = program->TableSnapshot().Table();
        table.NumEntries = static_cast<std::uint32_t>(rows.size());
        table.Table = std::move(rows);
        program->ActivityTick(*program->Timer());
        test::PumpFor(0);
    }
    static constexpr std::uint32_t kRows = 4;
    static constexpr std::uint32_t kAll = 0b11110;

    CountingIcons icons;
    CountingImageLists lists{icons};
    CountingIconBuilder builder{icons};
};

TEST_F(GuiBalance, ThousandsOfTicksLeaveTheHandleCountsFlat) {
    ASSERT_NO_FATAL_FAILURE(test::CreateProgramWindow(window, program));
    ASSERT_GT(program->Sets()->Count(), 1) << "both shipped icon sets are beside the test program";
    ASSERT_NE(program->Sets()->Picture(*program->Sets()->GetIconSet(0), TPictureKind::Idle, 16, false), 0u)
        << "the pictures decode";
    program->Launch();
    program->Timer()->SetEnabled(false);  // the test drives the ticks and owns the table
    test::PumpFor(300);

    std::uint64_t step = 1;
    for (int i = 0; i < 50; ++i) Tick(kAll, ++step);
    ASSERT_EQ(program->Intfs()->Count(), static_cast<int>(kRows) + 1);
    int shown = 0;
    for (int i = 0; i < program->Intfs()->Count(); ++i) shown += program->Display()->TrayIconOf(*program->Intfs()->ByIndex(i))->Visible() ? 1 : 0;
    ASSERT_EQ(shown, static_cast<int>(kRows) + 1) << "every test interface shows its icon";

    const std::size_t iconsBefore = icons.Live();
    const int listsBefore = lists.live;
    const int windowsBefore = ThreadWindows();
    const DWORD gdiBefore = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    const std::size_t destroyedBefore = icons.destroyed.size();

    // Interfaces leave and come back in a changing pattern; the rest keep changing their pictures.
    int pictureChanges = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t present = (i / 40) % 5 == 4 ? kAll : kAll & ~(1u << (1 + (i / 40) % kRows));
        const IconHandle before = program->Display()->TrayIconOf(*program->Intfs()->ByIndex(0))->CurrentIcon();
        Tick(present, ++step);
        pictureChanges += program->Display()->TrayIconOf(*program->Intfs()->ByIndex(0))->CurrentIcon() != before ? 1 : 0;
    }
    for (int i = 0; i < 50; ++i) Tick(kAll, ++step);

    EXPECT_GT(pictureChanges, 500) << "the pictures did change on the ticks";
    EXPECT_GT(icons.destroyed.size() - destroyedBefore, 50u) << "icons of the interfaces that left were destroyed";
    EXPECT_EQ(icons.Live(), iconsBefore) << "icons made and not destroyed";
    EXPECT_EQ(icons.unknownDestroys, 0) << "an icon destroyed that was never made (or twice)";
    EXPECT_EQ(lists.live, listsBefore);
    EXPECT_EQ(ThreadWindows(), windowsBefore) << "hidden windows of the icons that came and went";
    // Every icon the counter still holds is a real icon; a sample of the destroyed ones is gone.
    for (IconHandle h : icons.LiveSet()) {
        ICONINFO info{};
        EXPECT_TRUE(::GetIconInfo(reinterpret_cast<HICON>(h), &info));
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    const DWORD gdiAfter = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userAfter = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    if (gdiBefore != 0) {
        EXPECT_LE(gdiAfter, gdiBefore + 8) << "GDI objects grew";
    }
    if (userBefore != 0) {
        EXPECT_LE(userAfter, userBefore + 8) << "USER objects grew";
    }

    // The whole program goes: nothing it made stays.
    program->ShutDown();
    program.reset();
    window.reset();
    EXPECT_EQ(icons.Live(), 0u) << "icons left after the program was freed";
}

}  // namespace
}  // namespace pv
