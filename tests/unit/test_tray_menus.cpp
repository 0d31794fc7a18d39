// Tray icon clicks, the context menu of network shortcuts and the shell requests behind them.
#include <gtest/gtest.h>

#include "unit/program_fixture.h"

namespace pv::test {
namespace {

// Shell path prefix that the Adapter helper joins to an entry's key to form the file of an
// adapter's shell request.
constexpr char16_t kFolder[] =
    u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\::";
// The control.exe path the requests carry while the fake system folder is left at its default, as
// the first request in ControlPanelStartsOnlyFromTheSystemFolder shows.
constexpr char16_t kControl[] = u"C:\\Windows\\system32\\control.exe";

// A top-level menu item reduced to its caption, its default flag and its number of sub-items, so
// that a whole menu can be compared with one EXPECT_EQ; the defaulted == compares all three
// fields.
struct TShownItem {
    std::u16string Caption;
    bool Default = false;
    std::size_t SubItems = 0;
    friend bool operator==(const TShownItem&, const TShownItem&) = default;
};

// Keeps the order of the top-level items and reduces each item's sub-items to a count, so
// "Interfaces" with two adapters becomes {"Interfaces", false, 2}.
std::vector<TShownItem> Shape(const TMenuItem& menu) {
    std::vector<TShownItem> out;
    for (const auto& item : menu.Items) out.push_back({item->Caption, item->Default, item->Items.size()});
    return out;
}

void PrintTo(const TShownItem& i, std::ostream* os) {
    *os << std::string(i.Caption.begin(), i.Caption.end()) << (i.Default ? "*" : "") << "/" << i.SubItems;
}

class ContextMenuTest : public ProgramFixture {
protected:
    // The shell's callback for an icon, as the notification area sends it.
    void Click(TInterfaceEntry& entry, TrayAction action) { IconOf(entry).HandleWindowEvent(WindowEvent::Tray(action)); }
    // The press that goes before a release.
    static TrayAction PressOf(TrayAction release) {
        // Any release other than LeftUp or RightUp maps to MiddleDown, so the helper gives the
        // right press only for the three button releases the tests pass.
        return release == TrayAction::LeftUp ? TrayAction::LeftDown
               : release == TrayAction::RightUp ? TrayAction::RightDown
                                                : TrayAction::MiddleDown;
    }
    // The main window's event loop: delivers each posted tray action to the program, in order.
    void Deliver() {
        // The counter is decremented before the program runs, so a click posted from inside
        // TrayActionDue (for example from a menu's loop) is counted again and handled later, not
        // dropped.
        while (view.trayActionsPosted > 0) {
            --view.trayActionsPosted;
            program->TrayActionDue();
        }
    }
    // The press and release only post an action; the menu opens when Deliver hands that action to
    // the program.
    void RightClick(TInterfaceEntry& entry) {
        Click(entry, TrayAction::RightDown);
        Click(entry, TrayAction::RightUp);
        Deliver();
    }
    // The menu item with a command code (top level).
    static TMenuItem* Command(TMenuItem& menu, TIntfCommand code) {
        // Separators are skipped before IntfCommandOf is asked. A nullptr result means no item
        // matched, and the tests use nullptr from onTrackMenu as a menu closed without a choice.
        for (auto& item : menu.Items)
            if (!item->IsSeparator() && IntfCommandOf(*item) == code) return item.get();
        return nullptr;
    }
    static TShellRequest Control(const std::u16string& argument) {
        // The request expected for a Control Panel argument: verb "open", file control.exe, the
        // argument as parameters and a normal window.
        return {fake::Application().owner, u"open", kControl, argument, {}, sw::kShowNormal};
    }
    static TShellRequest Adapter(const std::u16string& verb, const std::u16string& key) {
        // An empty verb is the request the Status item and a left click on a connected adapter
        // make; "properties" is the one for the Properties item.
        return {fake::Application().owner, verb, kFolder + key, {}, {}, sw::kShowNormal};
    }
};

TEST_F(ContextMenuTest, FourShapesWithTheirDefaultItems) {
    AddSet(u"Default1");
    Start();
    // Separators appear in the menu with the caption "-".
    const TShownItem sep{u"-", false, 0};
    const TShownItem nc{u"Network connections", false, 0}, ncDefault{u"Network connections", true, 0};
    // Every menu shape ends with these five items; the with() lambda adds them after the items
    // that vary.
    const std::vector<TShownItem> tail = {{u"Sharing centre"}, {u"Firewall"}, sep, {u"Settings"}, {u"Exit"}};
    auto with = [&](std::vector<TShownItem> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    // Closing without a choice leaves the built menu in place, so its items can be read after each
    // ShowIntfMenu.
    view.onTrackMenu = [](TMenuItem&) { return nullptr; };
    program->Menus()->ShowIntfMenu(Entry(0));
    // With only the all-interfaces entry there is no "Interfaces" submenu, and "Network
    // connections" is the default item.
    EXPECT_EQ(Shape(program->Menus()->IntfMenu()->Items), with({ncDefault})) << "all-interfaces entry alone";

    TInterfaceEntry& up = AddIntf(1, u"LAN");
    TInterfaceEntry& down = AddIntf(2, u"WLAN", u"Wireless", false);
    program->Menus()->ShowIntfMenu(Entry(0));
    // The all-interfaces menu gets one sub-item per interface, here 2, and "Network connections"
    // stays the default.
    EXPECT_EQ(Shape(program->Menus()->IntfMenu()->Items), with({{u"Interfaces", false, 2}, sep, ncDefault}));
    program->Menus()->ShowIntfMenu(up);
    // A connected adapter's menu starts with Status, which is its default item; "Network
    // connections" is then not the default.
    EXPECT_EQ(Shape(program->Menus()->IntfMenu()->Items), with({{u"Status", true}, {u"Properties"}, sep, nc}));
    program->Menus()->ShowIntfMenu(down);
    // A disconnected adapter's menu has no Status item, so Properties becomes the default.
    EXPECT_EQ(Shape(program->Menus()->IntfMenu()->Items), with({{u"Properties", true}, sep, nc}));
    // One menu was shown for each of the four ShowIntfMenu calls.
    EXPECT_EQ(view.menusShown, 4);
    EXPECT_EQ(view.menuAt, (TPoint{1800, 1060}));

    // Every command item carries its code and the key of the menu's entry.
    for (const auto& item : program->Menus()->IntfMenu()->Items.Items) {
        if (item->IsSeparator()) continue;
        // The last menu built is the one for the disconnected entry, so each item carries that
        // entry's key.
        EXPECT_EQ(item->Key, down.Key);
        EXPECT_EQ(item->Picture, 0u) << "command items have no picture";
    }
    // Properties comes first because the disconnected entry's menu has no Status item.
    EXPECT_EQ(IntfCommandOf(*program->Menus()->IntfMenu()->Items.Items[0]), TIntfCommand::Properties);
    EXPECT_EQ(IntfCommandOf(*program->Menus()->IntfMenu()->Items.Items.back()), TIntfCommand::Exit);
}

TEST_F(ContextMenuTest, LeftClickRunsTheEntrysDefaultActionOtherButtonsNothing) {
    Start();
    TInterfaceEntry& up = AddIntf(1, u"LAN");
    TInterfaceEntry& down = AddIntf(2, u"WLAN", u"Wireless", false);
    struct Case {
        TInterfaceEntry* entry;
        TrayAction up;
        std::vector<TShellRequest> expected;
    };
    const Case cases[] = {
        {&Entry(0), TrayAction::LeftUp, {Control(u"ncpa.cpl")}},
        {&up, TrayAction::LeftUp, {Adapter(u"", up.Key)}},
        {&down, TrayAction::LeftUp, {Adapter(u"properties", down.Key)}},
        {&up, TrayAction::MiddleUp, {}},
        {&Entry(0), TrayAction::MiddleUp, {}},
    };
    for (const Case& c : cases) {
        Requests().clear();
        // The press goes first, as the shell sends it.
        Click(*c.entry, PressOf(c.up));  // button down
        Click(*c.entry, c.up);
        // The release only posts the action; the shell request is made when the main loop delivers
        // it.
        EXPECT_TRUE(Requests().empty()) << "nothing runs inside the icon's own window procedure";
        Deliver();
        EXPECT_EQ(Requests(), c.expected) << std::string(c.entry->Key.begin(), c.entry->Key.end()) << " " << static_cast<int>(c.up);
    }
    // No left or middle click opened a menu.
    EXPECT_EQ(view.menusShown, 0);
}

TEST_F(ContextMenuTest, EveryCommandRunsItsAction) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    const std::u16string key = lan.Key;
    struct Case {
        TIntfCommand code;
        std::vector<TShellRequest> expected;
    };
    const Case cases[] = {
        {TIntfCommand::Status, {Adapter(u"", key)}},
        {TIntfCommand::Properties, {Adapter(u"properties", key)}},
        {TIntfCommand::NetConnections, {Control(u"ncpa.cpl")}},
        {TIntfCommand::SharingCenter, {Control(u"/name Microsoft.NetworkandSharingCenter")}},
        {TIntfCommand::Firewall, {Control(u"firewall.cpl")}},
        {TIntfCommand::Settings, {}},
    };
    for (const Case& c : cases) {
        Requests().clear();
        // The lambda is replaced on each pass, so its reference to c always points to the current
        // case; returning the matching item acts as the user choosing it.
        view.onTrackMenu = [&](TMenuItem& menu) { return Command(menu, c.code); };
        RightClick(lan);
        EXPECT_EQ(Requests(), c.expected) << static_cast<int>(c.code);
    }
    // The settings item opened the window on this entry.
    EXPECT_TRUE(view.visible);
    // Index 1 is the LAN entry, which comes after the all-interfaces entry at index 0.
    EXPECT_EQ(program->Settings()->Controls().ComboBoxIntf.ItemIndex, 1);
    EXPECT_TRUE(program->Settings()->Controls().CheckBoxShowIcon.Visible);

    // Exit is tested last because it ends the program's loop.
    view.onTrackMenu = [&](TMenuItem& menu) { return Command(menu, TIntfCommand::Exit); };
    RightClick(lan);
    EXPECT_TRUE(program->Exiting());
    EXPECT_EQ(view.loopEnds, 1);
}

TEST_F(ContextMenuTest, EntryRemovedWhileItsMenuIsOpenMakesEveryCommandDoNothing) {
    Start();
    // Each pass adds a new interface, numbered after the code, and chooses the command cast from
    // that code; codes 1 through 7 cover every command the test reaches.
    for (int code = 1; code <= 7; ++code) {
        TInterfaceEntry& lan = AddIntf(static_cast<std::uint32_t>(code), u"LAN");
        const std::u16string key = lan.Key;
        Requests().clear();
        // A snapshot of the window-show count, so a Settings command that still ran would show up
        // as a change.
        const int shows = view.shows;
        view.onTrackMenu = [&](TMenuItem& menu) {
            // A tick inside the menu's loop: the interface went away, its icon is freed.
            program->Intfs()->Remove(key);
            // The settings list is refilled so that it no longer holds the removed entry when the
            // menu's choice is handled.
            program->Settings()->FillInterfaceList();
            // The chosen item still exists in the open menu even though its entry is gone.
            return Command(menu, static_cast<TIntfCommand>(code));
        };
        RightClick(lan);  // the icon that was clicked is gone before the click's handling ends
        EXPECT_EQ(program->Intfs()->Find(key), nullptr);
        EXPECT_TRUE(Requests().empty()) << code;
        EXPECT_EQ(view.shows, shows) << code;
        EXPECT_FALSE(program->Exiting()) << code;
    }
    // The removed entry's commands end silently, with no error reported.
    EXPECT_TRUE(ReportedErrors().empty());
}

TEST_F(ContextMenuTest, MenuOpensFromTheMainWindowNotFromTheIconsProcedure) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    Click(lan, TrayAction::RightDown);
    Click(lan, TrayAction::RightUp);
    EXPECT_EQ(view.menusShown, 0);
    // The press posts nothing, and the release posts exactly one action.
    ASSERT_EQ(view.trayActionsPosted, 1);
    Deliver();
    EXPECT_EQ(view.menusShown, 1);
    // A tray action with nothing waiting does nothing.
    program->TrayActionDue();
    EXPECT_EQ(view.menusShown, 1);
}

// Observes the destruction of a menu.
struct FreeWatch : IFreeNotification {
    // Counts destructions; which object is passed is not used.
    void Notification(const void*) noexcept override { ++freed; }
    int freed = 0;
};

TEST_F(ContextMenuTest, TwoRightClicksLeaveOneMenu) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    FreeWatch first;
    view.onTrackMenu = [](TMenuItem&) { return nullptr; };
    RightClick(lan);
    TPopupMenu* menu1 = program->Menus()->IntfMenu();
    // Registered on the first menu only, so the count below reflects the first menu alone.
    menu1->FreeNotifier().Add(&first);
    RightClick(Entry(0));
    EXPECT_EQ(first.freed, 1) << "the first menu is freed when the second is built";
    EXPECT_NE(program->Menus()->IntfMenu(), nullptr);
    // The last item of the surviving menu carries the all-interfaces key, so it was built for the
    // second click.
    EXPECT_EQ(program->Menus()->IntfMenu()->Items.Items.back()->Key, kAllIntfsKey);
}

TEST_F(ContextMenuTest, RightClickWhileAMenuIsOpenClosesItFirstThenOpensTheNewOne) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    std::vector<std::u16string> opened;
    FreeWatch watch;
    // On the first menu the lambda nests a second right-click inside the menu's loop; on every
    // call it records the key of the menu's last item and closes without a choice.
    view.onTrackMenu = [&](TMenuItem& menu) -> TMenuItem* {
        opened.push_back(menu.Items.back()->Key);
        if (opened.size() == 1) {
            program->Menus()->IntfMenu()->FreeNotifier().Add(&watch);
            // The menu's own loop delivers the second click's message.
            RightClick(Entry(0));
            EXPECT_EQ(watch.freed, 0) << "the open menu is never freed under its loop";
            // The open menu is cancelled once rather than freed while its loop is still running.
            EXPECT_EQ(view.menuCancels, 1);
        }
        return nullptr;
    };
    RightClick(lan);
    Deliver();
    // The menus opened in click order, the adapter's first and then the all-interfaces one, each
    // once.
    EXPECT_EQ(opened, (std::vector<std::u16string>{lan.Key, kAllIntfsKey}));
    // The first menu was freed exactly once, after its loop had ended.
    EXPECT_EQ(watch.freed, 1);
}

TEST_F(ContextMenuTest, OfClicksWaitingBeforeTheMenuOpensTheNewestWins) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    TInterfaceEntry& wifi = AddIntf(2, u"WiFi", u"x", false);
    struct Case {
        const char* what;
        std::vector<std::pair<TInterfaceEntry*, TrayAction>> clicks;  // the entry and the button release
        std::vector<std::u16string> menus;                          // the menus that open, in order
        std::vector<TShellRequest> requests;
    };
    const Case cases[] = {
        {"two right clicks: one menu, the newest", {{&lan, TrayAction::RightUp}, {&Entry(0), TrayAction::RightUp}},
         {kAllIntfsKey}, {}},
        {"three right clicks", {{&lan, TrayAction::RightUp}, {&wifi, TrayAction::RightUp}, {&lan, TrayAction::RightUp}},
         {lan.Key}, {}},
        {"a left click after a right click: no menu, its action", {{&lan, TrayAction::RightUp}, {&wifi, TrayAction::LeftUp}},
         {}, {Adapter(u"properties", wifi.Key)}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> opened;
        view.onTrackMenu = [&](TMenuItem& menu) -> TMenuItem* {
            opened.push_back(menu.Items.back()->Key);
            return nullptr;
        };
        // Only the first preparation posts the later clicks, so the later menus' preparations do
        // not post them again.
        bool firstPrepare = true;
        // The messages already waiting before the first menu are the later clicks' own.
        view.onPrepareMenu = [&] {
            if (firstPrepare) {
                firstPrepare = false;
                for (std::size_t i = 1; i < c.clicks.size(); ++i) {
                    Click(*c.clicks[i].first, PressOf(c.clicks[i].second));  // the button goes down first
                    Click(*c.clicks[i].first, c.clicks[i].second);
                }
                Deliver();
            }
            return true;
        };
        // Clears the same list Requests() reads, before the first click of this case.
        fake::ShellRequests().requests.clear();
        Click(*c.clicks[0].first, PressOf(c.clicks[0].second));
        Click(*c.clicks[0].first, c.clicks[0].second);
        Deliver();
        EXPECT_EQ(opened, c.menus) << c.what;
        EXPECT_EQ(Requests(), c.requests) << c.what;
        // The waiting clicks replaced the pending menu before it opened, so no open menu had to be
        // cancelled.
        EXPECT_EQ(view.menuCancels, 0) << c.what << ": no menu was open to close";
        EXPECT_FALSE(program->Menus()->MenuOpen()) << c.what;
    }
}

TEST_F(ContextMenuTest, NoMenuOpensWhenTheLoopEndsWhileItsMessagesAreHandled) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    // Returning false ends the menu after preparation and before tracking.
    view.onPrepareMenu = [] { return false; };
    RightClick(lan);
    EXPECT_EQ(view.menusPrepared, 1);
    EXPECT_EQ(view.menusShown, 0);
}

TEST_F(ContextMenuTest, SubItemsShowTheStatePictureOfTheirSet) {
    AddSet(u"Default1");
    // The entries below without an icon set name take their pictures from this second set, as the
    // expected table shows.
    AddSet(u"Default2", {1, 2, 3, 4, 5});
    Start();
    TIconSet& first = *program->Sets()->GetIconSet(0);
    TIconSet& second = *program->Sets()->GetIconSet(1);
    ASSERT_EQ(second.Name, u"Default2");
    TInterfaceEntry& idle = AddIntf(1, u"Idle");
    TInterfaceEntry& inet = AddIntf(2, u"Inet");
    inet.Internet = true;
    TInterfaceEntry& inetOff = AddIntf(3, u"NoInetIcon");
    inetOff.Internet = true;
    // With InetIcon off, an Internet-connected entry shows the plain Idle picture, as the third
    // expected pair shows.
    inetOff.InetIcon = false;
    TInterfaceEntry& down = AddIntf(4, u"Down", u"x", false);
    down.Internet = true;
    TInterfaceEntry& unknown = AddIntf(5, u"Unknown");
    unknown.IconSet = u"No such set";
    TInterfaceEntry& lower = AddIntf(6, u"Lower");
    // The lowercase name still selects "Default1", as does the unknown set name above.
    lower.IconSet = u"default1";

    using K = TPictureKind;
    const struct {
        const TIconSet& set;
        TPictureKind kind;
    } expected[] = {{second, K::Idle}, {second, K::IdleInet}, {second, K::Idle}, {second, K::Down}, {first, K::Idle},
                    {first, K::Idle}};
    // The pictures have the small-icon size of the monitor the menu opens on.
    for (const std::uint32_t dpi : {96u, 144u}) {
        // The small-icon size scales with the monitor's dpi: 96 gives 16 and 144 gives 24.
        const int size = static_cast<int>(16 * dpi / 96);
        // A single monitor at the given dpi, so the menu opens on it.
        fake::Screens().monitors.clear();
        fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi);
        program->Menus()->ShowIntfMenu(Entry(0));
        const TMenuItem& parent = *program->Menus()->IntfMenu()->Items.Items[0];
        ASSERT_EQ(parent.Items.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(parent.Items[i]->Picture, program->Sets()->Picture(expected[i].set, expected[i].kind, size, false))
                << i << " at " << dpi;
            const fake::FakePicture* p = fake::IconStore().Picture(parent.Items[i]->Picture);
            ASSERT_NE(p, nullptr) << i;
            EXPECT_EQ(p->width, size) << i;
        }
        EXPECT_EQ(parent.Items[0]->Key, idle.Key);
    }
}

TEST_F(ContextMenuTest, SubItemsTakeTheLightPicturesOfASetThatHasThemWhateverTheTaskbar) {
    // The menu is light on either taskbar: a set's light pictures are those that show on it.
    AddSet(u"Default1");
    AddSet(u"Mono");
    AddLightPictures(u"Mono", {1, 2, 3, 4, 5});
    Start();
    AddIntf(1, u"Plain").IconSet = u"Default1";
    AddIntf(2, u"Light").IconSet = u"Mono";
    AddIntf(3, u"LightDown", u"x", false).IconSet = u"Mono";
    // The blue channel at each picture's centre tells the file apart.
    const std::vector<int> expected = {10, 110, 150};
    for (const bool lightTaskbar : {false, true}) {
        SwitchTaskbarMode(lightTaskbar);
        program->Menus()->ShowIntfMenu(Entry(0));
        const TMenuItem& parent = *program->Menus()->IntfMenu()->Items.Items[0];
        std::vector<int> blues;
        for (const auto& sub : parent.Items) {
            const fake::FakePicture* p = fake::IconStore().Picture(sub->Picture);
            // Row-major index of the centre pixel; for a 16 by 16 picture that is 8*16+8 = 136.
            const std::size_t centre = p == nullptr ? 0 : static_cast<std::size_t>(p->height / 2 * p->width + p->width / 2);
            // -1 marks a missing picture or one with too few pixels; the low byte of an ARGB value
            // is its blue channel.
            blues.push_back(p == nullptr || p->argb.size() <= centre ? -1 : static_cast<int>(p->argb[centre] & 0xFF));
        }
        EXPECT_EQ(blues, expected) << (lightTaskbar ? "light taskbar" : "dark taskbar");
    }
}

TEST_F(ContextMenuTest, WithoutIconSetsSubItemsHaveNoPictureButStillOpenProperties) {
    Start();
    ASSERT_EQ(program->Sets()->Count(), 0);
    // The ampersand in the name is doubled in the caption so it shows literally.
    TInterfaceEntry& lan = AddIntf(1, u"R&D", u"Adapter");
    // An entry with an empty name is captioned with its description.
    AddIntf(2, u"", u"Only a description");
    // Chooses the first adapter inside the "Interfaces" submenu.
    view.onTrackMenu = [](TMenuItem& menu) { return menu.Items[0]->Items[0].get(); };
    RightClick(Entry(0));
    const TMenuItem& parent = *program->Menus()->IntfMenu()->Items.Items[0];
    ASSERT_EQ(parent.Items.size(), 2u);
    EXPECT_EQ(parent.Items[0]->Caption, u"R&&D") << "an ampersand of a name shows literally";
    EXPECT_EQ(parent.Items[1]->Caption, u"Only a description");
    for (const auto& sub : parent.Items) EXPECT_EQ(sub->Picture, 0u);
    // Choosing an adapter's sub-item opens that adapter's properties, even though the item has no
    // picture.
    EXPECT_EQ(Requests(), (std::vector<TShellRequest>{Adapter(u"properties", lan.Key)}));
}

TEST_F(ContextMenuTest, NoCursorPositionShowsNoMenu) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    // Reading the cursor position fails, so the menu has no point to open at.
    fake::Screens().cursorFails = true;
    RightClick(lan);
    EXPECT_EQ(view.menusShown, 0);
    // The menu is not built at all.
    EXPECT_EQ(program->Menus()->IntfMenu(), nullptr);
}

TEST_F(ContextMenuTest, ControlPanelStartsOnlyFromTheSystemFolder) {
    Start();
    program->Menus()->OpenControl(u"ncpa.cpl");
    fake::ShellRequests().systemFolder = u"D:\\WinNT\\System32\\";
    program->Menus()->OpenControl(u"firewall.cpl");
    fake::ShellRequests().systemFolder.clear();
    // With no system folder, the third call makes no request, so only two are recorded.
    program->Menus()->OpenControl(u"ncpa.cpl");  // no system folder: nothing is started rather than a search
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[0].File, kControl);
    EXPECT_EQ(Requests()[1].File, u"D:\\WinNT\\System32\\control.exe");
    EXPECT_EQ(Requests()[1].Parameters, u"firewall.cpl");
}

TEST_F(ContextMenuTest, ClickOnAnIconWhoseEntryIsGoneDoesNothing) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    const std::u16string key = lan.Key;
    Click(lan, TrayAction::LeftDown);
    Click(lan, TrayAction::LeftUp);
    // The entry is removed between the click being posted and the click being delivered.
    program->Intfs()->Remove(key);  // gone before the posted click is handled
    Deliver();
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace pv::test
