// Native menus built from menu items: menu bars and popup menus with their items' state, fixed and
// counted command ids, and the main window's menu bar answering its commands.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/win32/native_menu.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

// A bar's worth of items: fixed and counted ids, a separator, check marks, a grayed item, a
// default item, submenus.
struct MenuModel {
    MenuModel() {
        TMenuItem* file = root.Add(u"MenuItemFile", u"&File");
        startup = file->Add(u"MenuItemStartup", u"&Start with Windows");
        startup->Command = 100;
        startup->Checked = true;
        file->Add(u"N1", u"-");
        exit = file->Add(u"MenuItemExit", u"E&xit");
        exit->Command = 101;
        TMenuItem* language = root.Add(u"MenuItemLanguage", u"&Language");
        english = language->Add(u"English", u"English");
        english->Checked = true;
        german = language->Add(u"German", u"Deutsch");
        german->Enabled = false;
        about = root.Add(u"MenuItemAbout", u"&About");
        about->Default = true;
    }

    TMenuItem root;
    TMenuItem* startup;
    TMenuItem* exit;
    TMenuItem* english;
    TMenuItem* german;
    TMenuItem* about;
};

constexpr UINT kStateMask = MFS_CHECKED | MFS_GRAYED | MFS_DEFAULT;

TEST(NativeMenu, BarAndPopupHoldTheItemsWithTheirStateAndFixedOrCountedIds) {
    const struct {
        const char* name;
        win32::MenuBuildOptions options;
        UINT first;  // the id of the first item without a fixed one
    } cases[] = {
        {"menu bar", {.Bar = true, .FirstCommand = 0x1000}, 0x1000},
        {"popup menu", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuModel m;
        const win32::BuiltMenu built = win32::BuildMenu(m.root, c.options);
        ASSERT_TRUE(built.Menu);
        const HMENU menu = built.Menu.Get();
        ASSERT_EQ(::GetMenuItemCount(menu), 3);
        const HMENU file = ::GetSubMenu(menu, 0);
        const HMENU language = ::GetSubMenu(menu, 1);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(::GetSubMenu(menu, 2), nullptr);
        ASSERT_EQ(::GetMenuItemCount(file), 3);
        ASSERT_EQ(::GetMenuItemCount(language), 2);

        const struct {
            HMENU menu;
            UINT position;
            bool separator;
            UINT id;
            UINT state;
            std::wstring text;
        } items[] = {
            {file, 0, false, 100, MFS_CHECKED, L"&Start with Windows"},
            {file, 1, true, 0, 0, L""},
            {file, 2, false, 101, 0, L"E&xit"},
            {language, 0, false, c.first, MFS_CHECKED, L"English"},
            {language, 1, false, c.first + 1, MFS_GRAYED, L"Deutsch"},
            {menu, 2, false, c.first + 2, MFS_DEFAULT, L"&About"},
        };
        for (const auto& item : items) {
            SCOPED_TRACE(item.position);
            wchar_t text[64] = {};
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
            mii.dwTypeData = text;
            mii.cch = 64;
            ASSERT_TRUE(::GetMenuItemInfoW(item.menu, item.position, TRUE, &mii));
            EXPECT_EQ((mii.fType & MFT_SEPARATOR) != 0, item.separator);
            if (item.separator) continue;
            EXPECT_EQ(mii.wID, item.id);
            EXPECT_EQ(mii.fState & kStateMask, item.state);
            EXPECT_EQ(std::wstring(text), item.text);
        }

        const std::vector<std::pair<UINT, TMenuItem*>> commands = {
            {100, m.startup}, {101, m.exit}, {c.first, m.english}, {c.first + 1, m.german}, {c.first + 2, m.about}};
        EXPECT_EQ(built.Commands.size(), commands.size()) << "separators and submenus are no commands";
        for (const auto& [id, item] : commands) EXPECT_EQ(built.Command(id), item) << id;
        EXPECT_EQ(built.Command(c.first + 3), nullptr);
        EXPECT_EQ(built.Command(0), nullptr);
    }
}

TEST(NativeMenu, EmptyItemsMakeAnEmptyMenuWithoutCommands) {
    TMenuItem root;
    const win32::BuiltMenu built = win32::BuildMenu(root);
    ASSERT_TRUE(built.Menu);
    EXPECT_EQ(::GetMenuItemCount(built.Menu.Get()), 0);
    EXPECT_TRUE(built.Commands.empty());
    EXPECT_TRUE(built.Bitmaps.empty()) << "no image list: no pictures";
}

TEST(MainWindowMenuBar, CommandsOfFixedAndCountedIdsRunTheirItemsAndEveryRebuildCountsAfresh) {
    win32::MainWindow window(nullptr);
    window.HandleNeeded();
    MenuModel m;
    std::vector<std::string> clicked;
    for (TMenuItem* item : {m.startup, m.exit, m.english, m.german, m.about})
        item->OnClick = [&clicked](TMenuItem& it) { clicked.emplace_back(it.Name.begin(), it.Name.end()); };
    window.MenuChanged(m.root);
    const HMENU bar = ::GetMenu(window.Hwnd());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::GetMenuItemCount(bar), 3);

    // As a click on the bar sends them (notification code 0, no control).
    for (UINT id : {101u, 0x1000u, 0x1002u, 0x1003u, 100u})
        ::SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(clicked, (std::vector<std::string>{"MenuItemExit", "English", "MenuItemAbout", "MenuItemStartup"}));

    // Without the language submenu the first counted id goes to the next item without a fixed one.
    m.root.Items.erase(m.root.Items.begin() + 1);
    window.MenuChanged(m.root);
    EXPECT_EQ(::GetMenuItemCount(::GetMenu(window.Hwnd())), 2);
    clicked.clear();
    ::SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(0x1000, 0), 0);
    ::SendMessageW(window.Hwnd(), WM_COMMAND, MAKEWPARAM(0x1002, 0), 0);
    EXPECT_EQ(clicked, std::vector<std::string>{"MenuItemAbout"});
}

}  // namespace
}  // namespace pv
