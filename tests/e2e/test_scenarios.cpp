// A user's way through Pulsivo.exe, driven from another process through its real controls and
// menus, checked by what the notification area, the window and the settings files show. (The
// pictures moving with traffic are checked in process against a veth pair: Wine's tray gives no
// way to read an icon's picture from outside.)
#include "e2e/driver.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <iostream>
#include <regex>

namespace pv::e2e {
namespace {

struct IfRow {
    std::wstring alias, description, key;
    ULONG type;
    bool up;
};
std::vector<IfRow> InterfaceRows() {
    using GetTableFn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
    using FreeFn = void(WINAPI*)(PVOID);
    HMODULE lib = ::LoadLibraryW(L"iphlpapi.dll");
    auto getTable = reinterpret_cast<GetTableFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "GetIfTable2")));
    auto freeTable = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "FreeMibTable")));
    std::vector<IfRow> rows;
    PMIB_IF_TABLE2 table = nullptr;
    if (getTable != nullptr && freeTable != nullptr && getTable(&table) == NO_ERROR) {
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& r = table->Table[i];
            rows.push_back({r.Alias, r.Description, KeyOf(r.InterfaceGuid), r.Type, r.OperStatus == IfOperStatusUp});
        }
        freeTable(table);
    }
    return rows;
}

// The interface a settings-window caption names ("alias (description)" or either alone).
const IfRow* RowOfCaption(const std::vector<IfRow>& rows, const std::wstring& caption) {
    for (const IfRow& r : rows)
        if (caption == r.alias + L" (" + r.description + L")" || caption == r.alias || caption == r.description)
            return &r;
    return nullptr;
}
std::wstring KeyOfCaption(const std::wstring& caption) {
    const std::vector<IfRow> rows = InterfaceRows();
    const IfRow* r = RowOfCaption(rows, caption);
    return r != nullptr ? r->key : std::wstring();
}

// The settings window's interface item to watch: the test interface when there is one, else one
// whose link is up (its tip shows traffic amounts), else the first.
int PickInterfaceItem(HWND window) {
    HWND combo = ::GetDlgItem(window, kIdComboBoxIntf);
    const int count = ComboCount(combo);
    for (int i = 1; i < count; ++i)
        if (ComboItem(combo, i).find(L"pvtest0") != std::wstring::npos) return i;
    const std::vector<IfRow> rows = InterfaceRows();
    for (int i = 1; i < count; ++i) {
        const IfRow* r = RowOfCaption(rows, ComboItem(combo, i));
        if (r != nullptr && r->up) return i;
    }
    return count > 1 ? 1 : -1;
}

// The traffic amounts of a tip: its last two lines after their labels (a tip of a link that is down
// has none).
std::vector<std::wstring> Amounts(const std::wstring& tip) {
    const std::vector<std::wstring> lines = TextLines(tip);
    std::vector<std::wstring> amounts;
    if (lines.size() < 3) return amounts;
    for (std::size_t i = lines.size() - 2; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(L": ");
        amounts.push_back(colon == std::wstring::npos ? lines[i] : lines[i].substr(colon + 2));
    }
    return amounts;
}
// "1 234 567 bytes" and "512 bytes": whole bytes, the digits grouped by threes. "573.51 KB": a
// kilobyte or more, rounded to its unit.
bool WholeBytes(const std::wstring& amount) {
    return std::regex_match(amount, std::wregex(L"[0-9]{1,3}( [0-9]{3})* [^ 0-9]+"));
}
bool GroupedBytes(const std::wstring& amount) {
    return std::regex_match(amount, std::wregex(L"[0-9]{1,3}( [0-9]{3})+ [^ 0-9]+"));
}
bool Rounded(const std::wstring& amount) {
    return std::regex_match(amount, std::wregex(L"[0-9]+[^ 0-9][0-9]{2} [^ 0-9]+"));
}

// Every traffic amount of the tips in the notification area.
std::vector<std::wstring> ShownAmounts() {
    std::vector<std::wstring> all;
    for (const std::wstring& tip : TrayTips())
        for (const std::wstring& a : Amounts(tip)) all.push_back(a);
    return all;
}
// Waits until the tips show their amounts in whole bytes (at the next tick); what they show then.
std::vector<std::wstring> WaitForWholeBytes() {
    std::vector<std::wstring> amounts;
    const bool whole = WaitUntil(
        [&] {
            amounts = ShownAmounts();
            return !amounts.empty() && std::all_of(amounts.begin(), amounts.end(), WholeBytes);
        },
        10000);
    EXPECT_TRUE(whole) << "amounts: " << (amounts.empty() ? std::string("none") : Narrow(amounts.front()));
    return amounts;
}

class Scenario : public PulsivoTest {};

// A tip as UTF-8, for the log.
std::string Utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Waits for a tip in the notification area whose last line gives both rates in one of the units
// (a pattern such as "B|KB|MB"); the tip, or "" when none came.
std::wstring WaitForRateTip(const std::wstring& units) {
    const std::wregex rateLine(L"\u2193 [0-9][0-9 .,\u00A0]* (" + units + L")/s  \u2191 [0-9][0-9 .,\u00A0]* (" + units + L")/s");
    std::wstring found;
    WaitUntil(
        [&] {
            for (const std::wstring& tip : TrayTips()) {
                const std::vector<std::wstring> lines = TextLines(tip);
                if (lines.size() >= 3 && std::regex_match(lines.back(), rateLine)) found = tip;
            }
            return !found.empty();
        },
        10000);
    return found;
}

TEST_F(Scenario, FirstStartChoicesExitAndRestart) {
    bool network = false;
    for (const IfRow& r : InterfaceRows()) network = network || r.type != IF_TYPE_SOFTWARE_LOOPBACK;
    if (!network) GTEST_SKIP() << "this machine has no network interface but the loopback one";
    // First start, no settings: the window shows, the all-interfaces icon is in the tray, the
    // log-on start value is written.
    std::wstring key;
    int item = -1;
    {
        Pulsivo p(L"");
        ASSERT_TRUE(p.WaitForWindow());
        HWND w = p.Window();
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w) != FALSE; }, 5000));
        EXPECT_TRUE(WaitForTrayCount(1)) << "the all-interfaces icon; tray shows " << TrayIconCount();
        EXPECT_EQ(RunValue(), L"\"" + ExeDir() + L"Pulsivo.exe\" /tray");
        EXPECT_EQ(ComboSelection(::GetDlgItem(w, kIdComboBoxIntf)), 0) << "the all-interfaces entry is selected";
        EXPECT_EQ(WindowText(::GetDlgItem(w, kIdBtnCancel)), L"Cancel");

        // The interface list fills with the first tick.
        ASSERT_TRUE(WaitUntil([&] { return PickInterfaceItem(w) > 0; }, 10000)) << "no interface to choose";
        item = PickInterfaceItem(w);
        const std::wstring caption = ComboItem(::GetDlgItem(w, kIdComboBoxIntf), item);
        key = KeyOfCaption(caption);
        ASSERT_FALSE(key.empty()) << "no interface row for " << Narrow(caption);

        // The interface gets an icon of its own, drawn by the second icon set.
        ChooseComboItem(w, kIdComboBoxIntf, item);
        ASSERT_TRUE(Settle(w));
        EXPECT_FALSE(IsChecked(w, kIdCheckBoxShowIcon)) << "a new interface shows no icon of its own";
        Click(w, kIdCheckBoxShowIcon);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(IsChecked(w, kIdCheckBoxShowIcon));
        ASSERT_GT(ComboCount(::GetDlgItem(w, kIdComboBoxIconSet)), 1) << "the shipped icon sets";
        ChooseComboItem(w, kIdComboBoxIconSet, 1);
        const std::wstring setName = L"Default2";  // the second set in name order
        Click(w, kIdBtnOk);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w) == FALSE; }, 5000)) << "OK hides the window";
        std::vector<std::wstring> section = IniSection(ReadUtf16File(IntfsFile()), key);
        EXPECT_TRUE(HasLine(section, L"OwnIcon=1")) << "PvoIntfs.ini has the interface's section";
        EXPECT_TRUE(HasLine(section, L"IconSet=" + setName));
        EXPECT_TRUE(WaitForTrayCount(2)) << "the interface's icon joins the all-interfaces icon; tray shows "
                                         << TrayIconCount();

        // The all-interfaces icon only while no interface shows its own.
        p.ShowViaMessage();
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w) != FALSE; }, 5000));
        ASSERT_TRUE(Settle(w));
        EXPECT_EQ(ComboSelection(::GetDlgItem(w, kIdComboBoxIntf)), 0)
            << "the message selects the all-interfaces entry";
        EXPECT_TRUE(IsChecked(w, kIdRadioBtnAlways));
        Click(w, kIdRadioBtnOnly);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(IsChecked(w, kIdRadioBtnOnly));
        Click(w, kIdBtnOk);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(WaitForTrayCount(1)) << "the all-interfaces icon went under show-only; tray shows "
                                         << TrayIconCount();
        EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(IntfsFile()), L"{PULSIVO-ALL}"), L"OwnIcon=0"));

        // Another language: the captions change at once and the choice is saved.
        const std::wstring englishCaption = WindowText(w);
        ::PostMessageW(w, WM_COMMAND, kCmdFirstLanguage + 1, 0);  // the second language of the file
        EXPECT_TRUE(WaitUntil([&] { return WindowText(::GetDlgItem(w, kIdBtnCancel)) == L"Abbrechen"; }, 5000))
            << Narrow(WindowText(::GetDlgItem(w, kIdBtnCancel)));
        EXPECT_NE(WindowText(w), englishCaption);
        EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(OptsFile()), L"Options"), L"CurLang=German"))
            << "the language is saved when it is chosen";

        // The options menu: both items switch their options (ExcludeSvc on, rounding off).
        const std::vector<std::wstring> rounded = ShownAmounts();
        for (const std::wstring& a : rounded) EXPECT_FALSE(GroupedBytes(a)) << "rounded amounts: " << Narrow(a);
        ::PostMessageW(w, WM_COMMAND, kCmdExcludeSvc, 0);
        ::PostMessageW(w, WM_COMMAND, kCmdBytes, 0);
        ASSERT_TRUE(Settle(w));
        const std::vector<std::wstring> whole = WaitForWholeBytes();
        const bool kilobyte = std::any_of(rounded.begin(), rounded.end(), Rounded);
        if (kilobyte) {
            EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), GroupedBytes)) << "a kilobyte or more in whole bytes";
        } else {
            std::cout << "note: under a kilobyte counted so far, where both forms of an amount look alike\n";
        }

        p.Exit();
        EXPECT_EQ(p.ExitCode(), 0u);
        EXPECT_TRUE(WaitForTrayCount(0)) << "every icon left the tray; tray shows " << TrayIconCount();
    }
    const std::wstring opts = ReadUtf16File(OptsFile());
    const std::vector<std::wstring> options = IniSection(opts, L"Options");
    EXPECT_TRUE(HasLine(options, L"CurLang=German")) << Narrow(opts);
    EXPECT_TRUE(HasLine(options, L"ExcludeSvc=1")) << Narrow(opts);
    EXPECT_TRUE(HasLine(options, L"UseRound=0")) << Narrow(opts);
    const std::wstring intfsAtExit = ReadUtf16File(IntfsFile());
    EXPECT_TRUE(HasLine(IniSection(intfsAtExit, key), L"OwnIcon=1"));

    // A restart from the log-on value brings every choice back.
    {
        Pulsivo p(L"/tray");
        ASSERT_TRUE(p.WaitForWindow());
        HWND w = p.Window();
        EXPECT_TRUE(WaitForTrayCount(1)) << "the interface's icon alone; tray shows " << TrayIconCount();
        ASSERT_TRUE(Settle(w));
        EXPECT_FALSE(::IsWindowVisible(w));
        ASSERT_TRUE(OpenSettings(w));
        EXPECT_EQ(WindowText(::GetDlgItem(w, kIdBtnCancel)), L"Abbrechen") << "the language came back";
        ASSERT_TRUE(WaitUntil([&] { return PickInterfaceItem(w) == item; }, 10000));
        ChooseComboItem(w, kIdComboBoxIntf, item);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(IsChecked(w, kIdCheckBoxShowIcon)) << "the interface's own icon came back";
        EXPECT_EQ(ComboSelection(::GetDlgItem(w, kIdComboBoxIconSet)), 1) << "its icon set came back";
        ChooseComboItem(w, kIdComboBoxIntf, 0);
        ASSERT_TRUE(Settle(w));
        EXPECT_TRUE(IsChecked(w, kIdRadioBtnOnly)) << "show-only came back";
        WaitForWholeBytes();  // whole bytes came back
        p.Exit();
        EXPECT_TRUE(WaitForTrayCount(0));
    }
    const std::vector<std::wstring> again = IniSection(ReadUtf16File(OptsFile()), L"Options");
    EXPECT_TRUE(HasLine(again, L"CurLang=German"));
    EXPECT_TRUE(HasLine(again, L"ExcludeSvc=1"));
    EXPECT_TRUE(HasLine(again, L"UseRound=0"));
    EXPECT_EQ(IniSection(ReadUtf16File(IntfsFile()), key), IniSection(intfsAtExit, key));
}

// The rates option of the menu: the tips in Wine's notification area get their rate line, in the
// units of the language chosen, and the option is kept for the next start.
TEST_F(Scenario, TheRatesOptionAddsARateLineToTheTips) {
    {
        Pulsivo p(L"/tray");
        ASSERT_TRUE(p.WaitForWindow());
        HWND w = p.Window();
        ASSERT_TRUE(WaitForTrayCount(1)) << "the all-interfaces icon; tray shows " << TrayIconCount();
        ASSERT_TRUE(Settle(w));
        for (const std::wstring& tip : TrayTips())
            EXPECT_EQ(tip.find(L"\u2193"), std::wstring::npos) << "no rates unless asked for: " << Utf8(tip);

        ::PostMessageW(w, WM_COMMAND, kCmdShowRates, 0);
        const std::wstring english = WaitForRateTip(L"B|KB|MB|GB");
        EXPECT_FALSE(english.empty()) << "a tip with its rate line";
        EXPECT_NE(english.find(L"\r\nSent: "), std::wstring::npos) << Utf8(english);
        std::cout << "tip (English):\n" << Utf8(english) << "\n";

        ::PostMessageW(w, WM_COMMAND, kCmdFirstLanguage + 2, 0);  // the third language of the file
        const std::wstring french = WaitForRateTip(L"o|Ko|Mo|Go");
        EXPECT_FALSE(french.empty()) << "the rates in the language's units";
        EXPECT_NE(french.find(L"\r\nEnvoy"), std::wstring::npos) << Utf8(french);
        std::cout << "tip (French):\n" << Utf8(french) << "\n";

        p.Exit();
        EXPECT_TRUE(WaitForTrayCount(0));
    }
    EXPECT_TRUE(HasLine(IniSection(ReadUtf16File(OptsFile()), L"Options"), L"ShowRates=1"));
}

}  // namespace
}  // namespace pv::e2e
