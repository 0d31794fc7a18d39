// Pulsivo.exe under conditions a user does not choose: the shell restarting, a data folder that
// cannot be made, hostile files beside the program and in the settings folder.
#include "e2e/driver.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace pv::e2e {
namespace {

// The keys of the machine's interfaces but the loopback one.
std::vector<std::wstring> InterfaceKeys() {
    using GetTableFn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
    using FreeFn = void(WINAPI*)(PVOID);
    HMODULE lib = ::LoadLibraryW(L"iphlpapi.dll");
    auto getTable = reinterpret_cast<GetTableFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "GetIfTable2")));
    auto freeTable = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "FreeMibTable")));
    std::vector<std::wstring> keys;
    PMIB_IF_TABLE2 table = nullptr;
    if (getTable != nullptr && freeTable != nullptr && getTable(&table) == NO_ERROR) {
        for (ULONG i = 0; i < table->NumEntries; ++i)
            if (table->Table[i].Type != IF_TYPE_SOFTWARE_LOOPBACK) keys.push_back(KeyOf(table->Table[i].InterfaceGuid));
        freeTable(table);
    }
    return keys;
}

// The key of the interface with this alias; "" when there is none.
std::wstring InterfaceKeyByAlias(const std::wstring& alias) {
    using GetTableFn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
    using FreeFn = void(WINAPI*)(PVOID);
    HMODULE lib = ::LoadLibraryW(L"iphlpapi.dll");
    auto getTable = reinterpret_cast<GetTableFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "GetIfTable2")));
    auto freeTable = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "FreeMibTable")));
    std::wstring key;
    PMIB_IF_TABLE2 table = nullptr;
    if (getTable != nullptr && freeTable != nullptr && getTable(&table) == NO_ERROR) {
        for (ULONG i = 0; i < table->NumEntries; ++i)
            if (alias == table->Table[i].Alias) key = KeyOf(table->Table[i].InterfaceGuid);
        freeTable(table);
    }
    return key;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t buf[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, 1024);
    return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

std::string Utf16Le(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// Copies the program, its language file and its icon sets to a folder of its own.
void CopyTree(const std::wstring& from, const std::wstring& to) {
    ::CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        } else {
            ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
        }
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + L"\\" + name);
            } else {
                ::DeleteFileW((path + L"\\" + name).c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(path.c_str());
}
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return names;
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}
const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);
// Broken and hostile pictures: each is a well-formed start that goes wrong somewhere.
std::vector<std::string> HostilePngs() {
    auto ihdr = [](std::uint32_t w, std::uint32_t h, char depth, char type) {
        return Chunk("IHDR", BigEndian(w) + BigEndian(h) + std::string{depth, type, 0, 0, 0});
    };
    return {
        std::string(),                                                                 // empty
        kPngSignature.substr(0, 5),                                                    // cut in the signature
        kPngSignature + ihdr(16, 16, 8, 6),                                            // no data, no end
        kPngSignature + ihdr(0x7FFFFFFFu, 0x7FFFFFFFu, 8, 6) + Chunk("IEND", ""),      // absurd size
        kPngSignature + ihdr(16, 16, 8, 6) + Chunk("IDAT", std::string(40, '\x55')) + Chunk("IEND", ""),  // bad data
        kPngSignature + BigEndian(0xFFFFFFF0u) + "IHDR",                               // chunk length past the end
        std::string(4096, '\xFF'),                                                     // not a PNG at all
    };
}

// Settings that show the all-interfaces icon always and every interface of the machine its own.
bool ShowEveryIcon() {
    std::wstring intfs = L"[{PULSIVO-ALL}]\r\nOwnIcon=1\r\n";
    for (const std::wstring& key : InterfaceKeys()) intfs += L"[" + key + L"]\r\nOwnIcon=1\r\n";
    ::CreateDirectoryW(DataFolder().c_str(), nullptr);
    return WriteBytes(IntfsFile(), Utf16Le(intfs));
}

// The interface icons come with the first ticks: the count once it holds still (0 if it never does).
int SteadyTrayIconCount() {
    int shown = 0;
    const bool steady = WaitUntil(
        [&] {
            const int before = TrayIconCount();
            ::Sleep(1500);
            shown = TrayIconCount();
            return shown > 0 && shown == before;
        },
        20000);
    return steady ? shown : 0;
}

class Robustness : public PulsivoTest {
protected:
    void SetUp() override {
        PulsivoTest::SetUp();
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        Copy_ = std::wstring(temp) + L"pulsivo-e2e-copy";
        RemoveTree(Copy_);
        ASSERT_TRUE(::CreateDirectoryW(Copy_.c_str(), nullptr));
        CopyTree(ExeDir().substr(0, ExeDir().size() - 1) + L"\\IconSets", Copy_ + L"\\IconSets");
        ::CopyFileW((ExeDir() + L"Pulsivo.exe").c_str(), (Copy_ + L"\\Pulsivo.exe").c_str(), FALSE);
        ::CopyFileW((ExeDir() + L"PvoLangs.ini").c_str(), (Copy_ + L"\\PvoLangs.ini").c_str(), FALSE);
    }
    void TearDown() override {
        RemoveTree(Copy_);
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Pulsivo");
    }
    std::wstring CopyExe() const { return Copy_ + L"\\Pulsivo.exe"; }

    std::wstring Copy_;
};

TEST_F(Robustness, ShellRestartBringsEveryShownIconBack) {
    if (InterfaceKeys().empty()) GTEST_SKIP() << "this machine has no network interface but the loopback one";
    ASSERT_TRUE(ShowEveryIcon());
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    const int shown = SteadyTrayIconCount();
    ASSERT_GE(shown, 2) << "the all-interfaces icon and at least one interface's";

    // The shell forgets every icon, as a crashed taskbar does.
    ForgetIcons(p.ProcessId(), InterfaceKeys());
    ASSERT_TRUE(WaitForTrayCount(0)) << "icons left in the tray: " << TrayIconCount();

    BroadcastTaskbarCreated();
    EXPECT_TRUE(WaitForTrayCount(shown)) << "icons back: " << TrayIconCount() << " of " << shown;
    // A second broadcast while the icons are there adds none twice.
    BroadcastTaskbarCreated();
    ::Sleep(1500);
    EXPECT_EQ(TrayIconCount(), shown);
    EXPECT_TRUE(p.Running());
    p.Exit();
    EXPECT_TRUE(WaitForTrayCount(0));
}

// The top-level windows a running program has once its settings window's controls exist, by
// class: its own, and the ones the system makes for its controls. The timer's window is
// message-only and never listed.
struct TExpectedWindows {
    const wchar_t* Class;
    std::size_t AtLeast;
    const char* What;
};
constexpr TExpectedWindows kTopLevelWindows[] = {
    {L"TfrmMainPLV", 1, "the settings window"},
    {L"PulsivoOwner", 1, "its owner"},
    {L"PulsivoTrayIconWindow", 1, "the all-interfaces icon's window"},
    {L"ComboLBox", 2, "the lists of the two drop-downs"},
    {TOOLTIPS_CLASSW, 1, "the hints of the settings window"},
};

// The settings window's drop-downs.
struct TDropDown {
    int Id;
    const char* What;
};
constexpr TDropDown kDropDowns[] = {{kIdComboBoxIntf, "the interface drop-down"},
                                    {kIdComboBoxIconSet, "the icon set drop-down"}};

// The lists of the process's drop-downs that show.
int ShownLists(DWORD pid) {
    int shown = 0;
    for (HWND h : TopLevelWindows(pid, L"ComboLBox")) shown += ::IsWindowVisible(h) != FALSE;
    return shown;
}

// Opens a drop-down as a click on it does and closes it again; says what went wrong, or "" when its
// list showed with `items` items in it.
std::string OpenDropDown(DWORD pid, HWND combo, int items) {
    DWORD_PTR r = 0;
    ::SendMessageTimeoutW(combo, CB_SHOWDROPDOWN, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &r);
    std::string wrong;
    if (::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
        wrong = "does not open";
    } else if (const int lists = ShownLists(pid); lists != 1) {
        wrong = "shows " + std::to_string(lists) + " lists";
    } else if (ComboCount(combo) != items) {
        wrong = "lists " + std::to_string(ComboCount(combo)) + " of " + std::to_string(items) + " items";
    }
    ::SendMessageTimeoutW(combo, CB_SHOWDROPDOWN, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &r);
    if (wrong.empty() && ShownLists(pid) != 0) wrong = "does not close";
    return wrong;
}

TEST_F(Robustness, APoliteCloseOfEveryWindowLeavesAProcessThatStillAnswers) {
    ASSERT_TRUE(ShowEveryIcon());
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    const int shown = SteadyTrayIconCount();
    ASSERT_GE(shown, 1);
    // The controls, and with them the drop-downs' lists, come with the window's first showing.
    ASSERT_TRUE(OpenSettings(p.Window()));
    int items[std::size(kDropDowns)] = {};
    for (std::size_t i = 0; i < std::size(kDropDowns); ++i) {
        items[i] = ComboCount(::GetDlgItem(p.Window(), kDropDowns[i].Id));
        ASSERT_GT(items[i], 0) << kDropDowns[i].What;
    }

    // What taskkill without /f, an installer or the Restart Manager does: a close request to every
    // top-level window of the process, posted; and the same request sent.
    const std::vector<HWND> windows = AllTopLevelWindows(p.ProcessId());
    std::vector<std::pair<HWND, const TExpectedWindows*>> expected;
    for (const TExpectedWindows& kind : kTopLevelWindows) {
        const std::vector<HWND> found = TopLevelWindows(p.ProcessId(), kind.Class);
        EXPECT_GE(found.size(), kind.AtLeast) << kind.What;
        for (HWND h : found) expected.emplace_back(h, &kind);
    }
    for (HWND h : windows) ::PostMessageW(h, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Settle(p.Window()));
    for (HWND h : windows) {
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(h, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    }
    ASSERT_TRUE(Settle(p.Window()));
    ::Sleep(1000);
    for (const auto& [h, kind] : expected) EXPECT_TRUE(::IsWindow(h)) << kind->What << " destroyed";
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(TrayIconCount(), shown);

    // Message 1034 still opens the settings window.
    p.ShowViaMessage();
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(p.Window()) != FALSE; }, 5000));
    // Each drop-down still opens with all its items.
    for (std::size_t i = 0; i < std::size(kDropDowns); ++i) {
        const std::string wrong = OpenDropDown(p.ProcessId(), ::GetDlgItem(p.Window(), kDropDowns[i].Id), items[i]);
        EXPECT_EQ(wrong, "") << kDropDowns[i].What;
    }
    // A restarted taskbar gets every icon back.
    ForgetIcons(p.ProcessId(), InterfaceKeys());
    ASSERT_TRUE(WaitForTrayCount(0));
    BroadcastTaskbarCreated();
    EXPECT_TRUE(WaitForTrayCount(shown)) << "icons back: " << TrayIconCount() << " of " << shown;
    // A right click on an icon opens its menu; Escape closes it.
    const std::vector<HWND> icons = TopLevelWindows(p.ProcessId(), L"PulsivoTrayIconWindow");
    ASSERT_FALSE(icons.empty());
    ::PostMessageW(icons.front(), 1025, 0, WM_RBUTTONDOWN);
    ::PostMessageW(icons.front(), 1025, 0, WM_RBUTTONUP);
    HWND menu = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (menu = ShownMenu(p.ProcessId())) != nullptr; }, 5000)) << "no menu";
    if (menu != nullptr) {
        ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitUntil([&] { return ShownMenu(p.ProcessId()) == nullptr; }, 5000)) << "the menu stays";
    }
    // The exit command still ends the process in order.
    ::PostMessageW(p.Window(), WM_COMMAND, kExitCommand, 0);
    ASSERT_TRUE(p.WaitForExit(15000));
    EXPECT_EQ(p.ExitCode(), 0u);
    EXPECT_TRUE(WaitForTrayCount(0));
}

// Tests that need an interface removed while Pulsivo runs; tests/e2e/interface_changes.sh runs
// them (as root) and removes the interface when asked. Skipped without it.
class InterfaceChanges : public Robustness {
protected:
    void SetUp() override {
        Robustness::SetUp();
        if (HasFatalFailure()) return;
        Control_ = Environment(L"PV_NETCTL");
        const std::wstring alias = Environment(L"PV_CHURN_INTERFACE");
        if (Control_.empty() || alias.empty()) GTEST_SKIP() << "run by tests/e2e/interface_changes.sh";
        for (wchar_t& c : Control_)
            if (c == L'/') c = L'\\';
        Control_ = L"Z:" + Control_ + L"\\";
        Key_ = InterfaceKeyByAlias(alias);
        ASSERT_FALSE(Key_.empty()) << "no interface " << Narrow(alias);
    }
    void TearDown() override {
        ::RemoveDirectoryW(IntfsFile().c_str());
        Robustness::TearDown();
    }
    // Asks the script to remove the interface and waits until it is gone.
    bool RemoveInterface() const {
        if (!WriteBytes(Control_ + L"remove", "")) return false;
        return WaitUntil([&] { return FileExists(Control_ + L"removed"); }, 10000);
    }

    std::wstring Control_;
    std::wstring Key_;
};

TEST_F(InterfaceChanges, SessionEndWhileTheTicksErrorBoxIsOpenEndsTheProcessInOrder) {
    ::CreateDirectoryW(DataFolder().c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(IntfsFile(),
                           Utf16Le(L"[{PULSIVO-ALL}]\r\nOwnIcon=1\r\n[" + Key_ + L"]\r\nOwnIcon=1\r\n")));
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    // The interface's own icon shows beside the all-interfaces one once the ticks have found it.
    ASSERT_TRUE(WaitForTrayCount(2, 15000)) << TrayIconCount();
    // From now on its settings cannot be written: a folder takes the file's place.
    ASSERT_TRUE(::DeleteFileW(IntfsFile().c_str()));
    ASSERT_TRUE(::CreateDirectoryW(IntfsFile().c_str(), nullptr));
    ASSERT_TRUE(RemoveInterface());
    // The tick that finds it gone cannot save it, and shows the error in a box of its own loop.
    HWND box = WaitForMessageBox(p.ProcessId(), 15000);
    ASSERT_NE(box, nullptr) << "no error box from the tick";
    EXPECT_NE(BoxText(box).find(L"PvoIntfs.ini"), std::wstring::npos) << Narrow(BoxText(box));
    // The session ends while the box waits.
    DWORD_PTR answer = 0;
    ASSERT_NE(::SendMessageTimeoutW(p.Window(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    EXPECT_EQ(answer, 1u);
    EXPECT_FALSE(FileExists(OptsFile()));
    ::SendMessageTimeoutW(p.Window(), WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    EXPECT_TRUE(FileExists(OptsFile())) << "the options are written before the answer";
    ASSERT_TRUE(p.WaitForExit(15000)) << "Pulsivo did not end";
    EXPECT_EQ(p.ExitCode(), 0u);
    EXPECT_TRUE(WaitForTrayCount(0));
}

// The per-user folder's place is taken by a file: the settings go beside the program instead, and
// when they cannot be written there either, one error names the file and the program goes on.
class DataFolderBlocked : public Robustness {
protected:
    void SetUp() override {
        Robustness::SetUp();
        if (HasFatalFailure()) return;
        Folder_ = DataFolder().substr(0, DataFolder().size() - 1);
        RemoveTree(Folder_);
        ASSERT_TRUE(WriteBytes(Folder_, "not a folder"));
    }
    void TearDown() override {
        ::DeleteFileW(Folder_.c_str());
        ::CreateDirectoryW(Folder_.c_str(), nullptr);
        Robustness::TearDown();
    }
    // Chooses the second language from the menu (which saves the options at once).
    static void ChooseGerman(HWND w) { ::PostMessageW(w, WM_COMMAND, kCmdFirstLanguage + 1, 0); }
    static bool IsGerman(HWND w) { return WindowText(::GetDlgItem(w, kIdBtnCancel)) == L"Abbrechen"; }

    std::wstring Folder_;
};

TEST_F(DataFolderBlocked, SettingsGoBesideTheProgram) {
    const std::wstring opts = Copy_ + L"\\PvoOpts.ini";
    {
        Pulsivo p(L"/tray", CopyExe());
        ASSERT_TRUE(p.WaitForWindow());
        ASSERT_TRUE(OpenSettings(p.Window()));
        ChooseGerman(p.Window());
        EXPECT_TRUE(WaitUntil([&] { return IsGerman(p.Window()); }, 5000));
        EXPECT_EQ(WaitForMessageBox(p.ProcessId(), 1500), nullptr) << "no error: the program's folder is writable";
        EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(opts), L"Options"), L"CurLang=German"));
        p.Exit();
    }
    EXPECT_EQ(ReadBytes(Folder_), "not a folder") << "the file in the folder's place is left alone";
    EXPECT_FALSE(ReadUtf16File(Copy_ + L"\\PvoIntfs.ini").empty()) << "the interfaces' file is beside the program";
    Pulsivo again(L"/tray", CopyExe());
    ASSERT_TRUE(again.WaitForWindow());
    ASSERT_TRUE(OpenSettings(again.Window()));
    EXPECT_TRUE(WaitUntil([&] { return IsGerman(again.Window()); }, 5000)) << "read back from beside the program";
    again.Exit();
}

TEST_F(DataFolderBlocked, UnwritableFileGivesOneErrorAndTheProgramGoesOn) {
    // A folder where the options file would be, with a file in it: it can be neither written nor
    // replaced, and what it holds stays where it is.
    ASSERT_TRUE(::CreateDirectoryW((Copy_ + L"\\PvoOpts.ini").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(Copy_ + L"\\PvoOpts.ini\\keep", "keep"));
    Pulsivo p(L"/tray", CopyExe());
    ASSERT_TRUE(p.WaitForWindow());
    ASSERT_TRUE(WaitForTrayCount(1));
    ChooseGerman(p.Window());
    HWND box = WaitForMessageBox(p.ProcessId(), 10000);
    ASSERT_NE(box, nullptr) << "the failed save is reported";
    EXPECT_NE(BoxText(box).find(L"PvoOpts.ini"), std::wstring::npos) << Narrow(BoxText(box));
    DismissMessageBox(box);
    EXPECT_TRUE(WaitUntil([&] { return FindTopLevel(p.ProcessId(), L"#32770") == nullptr; }, 5000));
    EXPECT_EQ(WaitForMessageBox(p.ProcessId(), 1500), nullptr) << "one error, not one per tick";
    EXPECT_TRUE(p.Running());
    ASSERT_TRUE(OpenSettings(p.Window()));
    EXPECT_TRUE(IsGerman(p.Window())) << "the choice stays in memory";
    EXPECT_EQ(TrayIconCount(), 1);

    // Leaving tries the save once more, reports it, and still ends in order.
    ::PostMessageW(p.Window(), WM_COMMAND, kExitCommand, 0);
    box = WaitForMessageBox(p.ProcessId(), 10000);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(BoxText(box).find(L"PvoOpts.ini"), std::wstring::npos);
    DismissMessageBox(box);
    EXPECT_TRUE(p.WaitForExit(15000));
    EXPECT_TRUE(WaitForTrayCount(0)) << "the icons left the tray all the same";
    EXPECT_FALSE(ReadUtf16File(Copy_ + L"\\PvoIntfs.ini").empty()) << "the other file was written";
    EXPECT_EQ(ReadBytes(Folder_), "not a folder");
    EXPECT_EQ(ReadBytes(Copy_ + L"\\PvoOpts.ini\\keep"), "keep") << "the folder in the file's place is untouched";
    std::vector<std::wstring> files = FilesIn(Copy_);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"Pulsivo.exe", L"PvoIntfs.ini", L"PvoLangs.ini"}))
        << "no temporary file left over";
}

// Hostile files at start-up: the program starts in reasonable time, shows its icon, and leaves
// whole settings files (and nothing else) behind.
TEST_F(Robustness, HostileFilesAtStartUp) {
    // A language file of 50 MB: a real language first, then a flood of sections and long lines.
    {
        std::wstring text = ReadUtf16File(Copy_ + L"\\PvoLangs.ini");
        ASSERT_FALSE(text.empty());
        std::wstring flood;
        for (int i = 0; flood.size() < 25u * 1024 * 1024; ++i) {
            flood += L"[Flood" + std::to_wstring(i) + L"]\r\n0=" + std::wstring(2000, L'x') + L"\r\n";
            flood += std::wstring(3000, L'=') + L"\r\n";
        }
        ASSERT_TRUE(WriteBytes(Copy_ + L"\\PvoLangs.ini", Utf16Le(text + flood)));
    }
    // The shipped sets (folders of the copied IconSets), and 500 more, every picture broken in its own way.
    int shipped = 0;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((Copy_ + L"\\IconSets\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != L"." && name != L"..") ++shipped;
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ASSERT_GT(shipped, 0);
    const std::vector<std::string> pngs = HostilePngs();
    for (int s = 0; s < 500; ++s) {
        const std::wstring set = Copy_ + L"\\IconSets\\Broken" + std::to_wstring(s);
        ASSERT_TRUE(::CreateDirectoryW(set.c_str(), nullptr));
        for (int n = 1; n <= 6; ++n)
            WriteBytes(set + L"\\00" + std::to_wstring(n) + L".png", pngs[static_cast<std::size_t>(s + n) % pngs.size()]);
    }
    // Settings files that are not text: binary noise, and UTF-16 cut in the middle of a character.
    ::CreateDirectoryW(DataFolder().c_str(), nullptr);
    std::string noise;
    for (int i = 0; i < 70000; ++i) noise += static_cast<char>((i * 7919) ^ (i >> 3));
    ASSERT_TRUE(WriteBytes(OptsFile(), noise));
    ASSERT_TRUE(WriteBytes(IntfsFile(), Utf16Le(L"[{PULSIVO-ALL}]\r\nOwnIcon=0\r\n") + "\x41"));

    Pulsivo p(L"", CopyExe());
    ASSERT_TRUE(p.WaitForWindow(60000)) << "no window within a minute";
    HWND w = p.Window();
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w) != FALSE; }, 30000));
    EXPECT_TRUE(WaitForTrayCount(1, 30000)) << "tray shows " << TrayIconCount();
    EXPECT_EQ(FindTopLevel(p.ProcessId(), L"#32770"), nullptr) << "nothing to complain about";
    EXPECT_EQ(WindowText(::GetDlgItem(w, kIdBtnCancel)), L"Cancel") << "the real language still reads";
    HWND sets = ::GetDlgItem(w, kIdComboBoxIconSet);
    // Every folder with its five files is a set, even when its pictures fail to decode (they stay empty).
    EXPECT_EQ(ComboCount(sets), 500 + shipped);
    p.Exit();
    EXPECT_EQ(p.ExitCode(), 0u);

    // Whole files: rewritten as UTF-16 with their sections, and no temporary file left over.
    EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(OptsFile()), L"Options"), L"CurLang=English"));
    EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(IntfsFile()), L"{PULSIVO-ALL}"), L"OwnIcon=0"));
    std::vector<std::wstring> files = FilesIn(DataFolder().substr(0, DataFolder().size() - 1));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"PvoIntfs.ini", L"PvoOpts.ini"}));
}

}  // namespace
}  // namespace pv::e2e
