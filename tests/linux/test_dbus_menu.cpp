// A panel item's menu over com.canonical.dbusmenu on a private session bus, read and clicked by a
// client that plays the panel's host.
#include <gtest/gtest.h>
#include <spng.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linux/bus_test_support.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/linux/dbus_menu.h"
#include "platform/linux/icon_store.h"
#include "platform/linux/png_encoder.h"

namespace pv::linuxsys {
namespace {

using sni::TPicture;
using sni::test::Call;
using sni::test::RunFor;
using sni::test::RunUntil;
using sni::test::TReply;

// The object path of every menu here; one connection can export only one menu at a time on it.
constexpr char kMenuPath[] = "/MenuBar";
// The D-Bus error name every refused call must return.
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// A picture whose pixels differ in every byte, alpha included, so that a swapped channel shows.
TPicture Pattern(int width, int height, std::uint32_t seed) {
    TPicture picture{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        // With seed 0, pixel 1 has n = 1 and becomes 0x0B030508: four different multipliers keep
        // the four channels apart.
        const auto n = static_cast<std::uint32_t>(i) + seed;
        picture.Pixels.push_back(((n * 11) & 0xFF) << 24 | ((n * 3) & 0xFF) << 16 | ((n * 5) & 0xFF) << 8 |
                                 ((n * 7 + 1) & 0xFF));
    }
    return picture;
}

// The PNG decoded by libspng, as 0xAARRGGBB pixels; an empty picture when it does not decode.
TPicture DecodePng(const std::vector<std::uint8_t>& file) {
    // The unique_ptr frees the libspng context on every return, including the early failures.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t size = 0;
    // Any failing step gives a default picture, which cannot equal the non-empty pictures it is
    // compared with.
    if (spng_set_png_buffer(ctx.get(), file.data(), file.size()) != 0 || spng_get_ihdr(ctx.get(), &header) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0)
        return {};
    std::vector<std::uint8_t> rgba(size);
    if (spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0) != 0) return {};
    TPicture picture{static_cast<int>(header.width), static_cast<int>(header.height), {}};
    // libspng gives R, G, B, A bytes; they are repacked so bytes 01 02 03 FF become 0xFF010203.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        picture.Pixels.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                                 std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    return picture;
}

TEST(PngEncoderTest, PicturesReadBackThroughAnotherDecoder) {
    // The last picture pairs a fully transparent black pixel with an opaque white one, the two
    // ends of every channel.
    const std::vector<TPicture> pictures{Pattern(1, 1, 0), Pattern(16, 16, 3), Pattern(3, 7, 9), Pattern(48, 20, 1),
                                         TPicture{2, 1, {0x00000000u, 0xFFFFFFFFu}}};
    for (const TPicture& picture : pictures) {
        const std::vector<std::uint8_t> file = EncodePng(picture);
        EXPECT_EQ(DecodePng(file), picture) << picture.Width << " x " << picture.Height;
    }
    // An empty picture and one with 15 pixels where 4 x 4 needs 16 both encode to nothing.
    EXPECT_TRUE(EncodePng(TPicture{}).empty());
    EXPECT_TRUE(EncodePng(TPicture{4, 4, std::vector<std::uint32_t>(15)}).empty()) << "a pixel short";
}

TEST(MenuLabelTest, MnemonicsBecomeUnderscoresAndUnderscoresAreDoubled) {
    // '&' before a character becomes '_', '&&' a plain '&', a trailing '&' stays, and a literal
    // '_' is doubled; "&&&Tools" gives '&' and then "_T". An unpaired surrogate is replaced, not
    // dropped.
    const struct {
        std::u16string Caption;
        std::string Label;
    } cases[] = {
        {u"&Settings", "_Settings"},
        {u"E&xit", "E_xit"},
        {u"Save && quit", "Save & quit"},
        {u"&&&Tools", "&_Tools"},
        {u"eth_0", "eth__0"},
        {u"&eth_0", "_eth__0"},
        {u"trailing &", "trailing &"},
        {u"", ""},
        {u"Gr\u00FC&\u00DFe", "Gr\xC3\xBC_\xC3\x9F" "e"},
        {std::u16string(u"bad \xD800 half"), "bad \xEF\xBF\xBD half"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuLabel(c.Caption), c.Label) << Utf16ToUtf8(c.Caption);
}

// A node of GetLayout's answer.
struct TLayoutNode {
    // -1 until parsed; real ids start at 0, the root.
    std::int32_t Id = -1;
    std::map<std::string, glib::TVariant> Properties;
    std::vector<TLayoutNode> Children;
};

// Recursive: each child is a variant holding a node of the same (ia{sv}av) shape; the two
// iterators and each child are released here.
TLayoutNode ParseNode(GVariant* node) {
    TLayoutNode parsed;
    GVariantIter* properties = nullptr;
    GVariantIter* children = nullptr;
    g_variant_get(node, "(ia{sv}av)", &parsed.Id, &properties, &children);
    const gchar* name = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(properties, "{&sv}", &name, &value)) parsed.Properties[name] = glib::TVariant(value);
    GVariant* child = nullptr;
    while (g_variant_iter_next(children, "v", &child)) {
        parsed.Children.push_back(ParseNode(child));
        g_variant_unref(child);
    }
    g_variant_iter_free(properties);
    g_variant_iter_free(children);
    return parsed;
}

// One line per node, indented by level: "id type label [enabled] [toggle] [submenu] [icon]". Only
// what the node's properties say; properties asked for but absent show as nothing.
void Describe(const TLayoutNode& node, int level, std::string& out) {
    // A missing property gives empty text or no flag at all, so properties left out of an answer
    // show as nothing.
    const auto text = [&](const char* name) {
        const auto it = node.Properties.find(name);
        if (it == node.Properties.end()) return std::string();
        return std::string(g_variant_get_string(it->second.Get(), nullptr));
    };
    const auto flag = [&](const char* name, const char* shown) {
        const auto it = node.Properties.find(name);
        if (it == node.Properties.end()) return std::string();
        return g_variant_get_boolean(it->second.Get()) ? std::string(" ") + shown : std::string(" not-") + shown;
    };
    // Two spaces per level, so children line up under their submenu.
    out += std::string(static_cast<std::size_t>(level) * 2, ' ') + std::to_string(node.Id);
    if (!text("type").empty()) out += " " + text("type");
    // label is tested by presence, not emptiness, so an empty label still prints as ''.
    if (node.Properties.count("label") != 0) out += " '" + text("label") + "'";
    out += flag("enabled", "enabled");
    // A toggle prints as type=state, with ? when no state was sent; the checked sample item shows
    // checkmark=1.
    if (!text("toggle-type").empty()) {
        const auto state = node.Properties.find("toggle-state");
        out += " " + text("toggle-type") + "=" +
               (state == node.Properties.end() ? "?" : std::to_string(g_variant_get_int32(state->second.Get())));
    }
    if (!text("children-display").empty()) out += " " + text("children-display");
    if (node.Properties.count("icon-data") != 0) out += " icon";
    out += "\n";
    for (const TLayoutNode& child : node.Children) Describe(child, level + 1, out);
}

std::string Describe(const TLayoutNode& node) {
    std::string out;
    Describe(node, 0, out);
    return out;
}

// Both helpers return floating values, which the g_variant_new calls take over through @as and
// @ai.
GVariant* Names(const std::vector<const char*>& names) {
    return g_variant_new_strv(names.data(), static_cast<gssize>(names.size()));
}

GVariant* Ids(const std::vector<std::int32_t>& ids) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

std::string Printed(GVariant* value) {
    const glib::TString text(g_variant_print(value, FALSE));
    return text.get();
}

// The pointer from g_variant_get_fixed_array points into the variant, so the ids are copied out
// while it is alive.
std::vector<std::int32_t> IdList(GVariant* array) {
    gsize count = 0;
    const auto* ids = static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
    return std::vector<std::int32_t>(ids, ids + count);
}

// The program's kind of menu: commands on one interface's key, a separator, a checked item, a
// submenu of interfaces (one disabled) with pictures, and an exit.
class TSampleMenu {
public:
    TSampleMenu() {
        // Action numbers and keys are what a click must report; the three adapters share action 3
        // and differ only by key.
        Item(Root, u"&Status of eth_0", 1, u"{A}")->Picture = Icon_;
        // An empty name with the caption "-" makes the separator the layout shows as id 2.
        Root.Add({}, u"-");
        Item(Root, u"Start at log-on && stay", 2, u"")->Checked = true;
        Adapters = Root.Add(u"MenuAdapters", u"&Adapters");
        Item(*Adapters, u"eth0", 3, u"{A}");
        Item(*Adapters, u"wlan0", 3, u"{B}");
        Item(*Adapters, u"lo", 3, u"{C}")->Enabled = false;
        Item(Root, u"E&xit", 9, u"");
    }
    // The fixture declares Sample_ before Menu_, so its menu is destroyed before this frees the
    // icon.
    ~TSampleMenu() { IIconsDestroy(); }
    TSampleMenu(const TSampleMenu&) = delete;
    TSampleMenu& operator=(const TSampleMenu&) = delete;

    static TMenuItem* Item(TMenuItem& parent, const std::u16string& caption, int action, const std::u16string& key) {
        TMenuItem* item = parent.Add({}, caption);
        item->Action = action;
        item->Key = key;
        return item;
    }

    TMenuItem Root;
    TMenuItem* Adapters = nullptr;
    // The item's picture: one per size, the menu takes the 16-pixel one.
    const TPicture Small = Pattern(16, 16, 5);
    // Picture and icon sizes differ so the test can tell which one the menu sent.
    const TPicture Large = Pattern(32, 32, 6);

private:
    void IIconsDestroy() {
        // Icons are the program's to free; the menu keeps its own PNG copy.
        if (Icon_ != 0) DefaultService<IIcons>().DestroyIcon(Icon_);
    }
    // Declared after Small and Large, so both are built before NewIcon reads them.
    IconHandle Icon_ = NewIcon({Large, Small});
};

// The whole sample as Describe prints it: ids in tree order, '&' marks turned to '_', '&&' to '&',
// '_' doubled, the checked item as checkmark=1 and the disabled adapter as not-enabled.
constexpr char kSampleLayout[] =
    "0 submenu\n"
    "  1 '_Status of eth__0' enabled icon\n"
    "  2 separator\n"
    "  3 'Start at log-on & stay' enabled checkmark=1\n"
    "  4 '_Adapters' enabled submenu\n"
    "    5 'eth0' enabled\n"
    "    6 'wlan0' enabled\n"
    "    7 'lo' not-enabled\n"
    "  8 'E_xit' enabled\n";

class DbusMenuTest : public testing::Test {
protected:
    void SetUp() override {
        // Both connections are made with the fixture; without a session bus one of them is empty
        // and the test stops here.
        ASSERT_TRUE(Service_ && Host_) << "no session bus (run under dbus-run-session)";
        Name_ = g_dbus_connection_get_unique_name(Service_.get());
        TDbusMenuHandlers handlers;
        // Every choice is recorded before the test's hook runs, so a hook that destroys the menu
        // still leaves its click counted.
        handlers.Activated = [this](const TMenuChoice& choice) {
            Choices_.push_back(choice);
            if (OnActivated_) OnActivated_(choice);
        };
        handlers.AboutToShow = [this] {
            ++Refreshes_;
            if (OnAboutToShow_) OnAboutToShow_();
        };
        Menu_ = std::make_unique<TDbusMenu>(Service_.get(), kMenuPath, handlers);
        // Listens only to signals from the service's unique name on the menu's path and interface,
        // recording each name with its parameters.
        Subscription_ = g_dbus_connection_signal_subscribe(
            Host_.get(), Name_.c_str(), kDbusMenuInterface, nullptr, kMenuPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* parameters,
               gpointer self) {
                static_cast<DbusMenuTest*>(self)->Signals_.push_back({name, glib::TVariant(g_variant_ref(parameters))});
            },
            this, nullptr);
        // The match rule is in place once the bus answered a later call of the same connection.
        sni::test::NameHasOwner(Host_.get(), Name_);
        // Any signal from the first SetMenu is flushed by Sync and cleared, so each test sees only
        // the signals it causes.
        Menu_->SetMenu(Sample_.Root);
        Sync();
        Signals_.clear();
    }

    // Unsubscribed before the connections go, since the callback holds this.
    void TearDown() override { g_dbus_connection_signal_unsubscribe(Host_.get(), Subscription_); }

    TReply CallMenu(const char* method, GVariant* parameters) {
        return Call(Host_.get(), Name_, kMenuPath, kDbusMenuInterface, method, parameters);
    }

    // The layout from GetLayout; the revision through `revision`.
    TLayoutNode Layout(std::int32_t parent = 0, std::int32_t depth = -1, const std::vector<const char*>& names = {},
                       std::uint32_t* revision = nullptr) {
        // Depth -1 asks for the whole subtree and an empty name list for every property.
        TReply reply = CallMenu("GetLayout", g_variant_new("(ii@as)", parent, depth, Names(names)));
        EXPECT_TRUE(reply.Ok()) << reply.ErrorName << ": " << reply.ErrorMessage;
        // A failed call returns an empty node, which prints as "-1" and so fails any expectation.
        if (!reply.Ok()) return {};
        std::uint32_t got = 0;
        GVariant* node = nullptr;
        // @(ia{sv}av) hands back a new reference to the node, released after parsing.
        g_variant_get(reply.Value.Get(), "(u@(ia{sv}av))", &got, &node);
        if (revision != nullptr) *revision = got;
        TLayoutNode parsed = ParseNode(node);
        g_variant_unref(node);
        return parsed;
    }

    // Waits until every signal sent before now has arrived (a call's answer follows them).
    void Sync() {
        // The reply is not needed; its arrival orders the earlier signals, and RunFor lets the
        // subscription callback record them.
        CallMenu("GetLayout", g_variant_new("(ii@as)", 0, 0, Names({})));
        RunFor(20);
    }

    std::vector<std::string> SignalNames() const {
        std::vector<std::string> names;
        for (const auto& s : Signals_) names.push_back(s.Name);
        return names;
    }

    struct TSignal {
        std::string Name;
        glib::TVariant Parameters;
    };

    // Two separate connections, one exporting and one calling, so every call crosses the bus.
    glib::TConnection Service_ = sni::test::Connect();
    glib::TConnection Host_ = sni::test::Connect();
    // The service's unique name: the destination of every call and the sender the subscription
    // accepts.
    std::string Name_;
    // Declared before Menu_, so the menu is destroyed first and the sample's icon outlives it.
    TSampleMenu Sample_;
    std::unique_ptr<TDbusMenu> Menu_;
    guint Subscription_ = 0;
    std::vector<TSignal> Signals_;
    std::vector<TMenuChoice> Choices_;
    std::function<void(const TMenuChoice&)> OnActivated_;
    std::function<void()> OnAboutToShow_;
    int Refreshes_ = 0;
};

TEST_F(DbusMenuTest, LayoutHoldsTheItemsWithTheirStatesAndPicture) {
    const TLayoutNode root = Layout();
    EXPECT_EQ(Describe(root), kSampleLayout);

    // Five top-level items: status, separator, log-on, adapters and exit.
    ASSERT_EQ(root.Children.size(), 5u);
    const auto icon = root.Children[0].Properties.find("icon-data");
    ASSERT_NE(icon, root.Children[0].Properties.end());
    gsize size = 0;
    // icon-data is a byte array; it must decode to the 16-pixel picture, not the 32-pixel one.
    const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(icon->second.Get(), &size, 1));
    EXPECT_EQ(DecodePng(std::vector<std::uint8_t>(bytes, bytes + size)), Sample_.Small);

    // The ids follow the item keys the module was given.
    EXPECT_EQ(Menu_->ItemId(DefaultItemKey(*Sample_.Adapters->Items[1], DefaultItemKey(*Sample_.Adapters, {}))), 6);
    EXPECT_EQ(Menu_->ItemId("/no such item"), -1);

    const struct {
        const char* Name;
        const char* Value;
    } properties[] = {
        {"Version", "uint32 3"}, {"Status", "'normal'"}, {"TextDirection", "'ltr'"}, {"IconThemePath", "@as []"}};
    for (const auto& p : properties) {
        TReply reply = Call(Host_.get(), Name_, kMenuPath, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", kDbusMenuInterface, p.Name));
        ASSERT_TRUE(reply.Ok()) << p.Name << ": " << reply.ErrorMessage;
        GVariant* value = nullptr;
        g_variant_get(reply.Value.Get(), "(v)", &value);
        const glib::TString printed(g_variant_print(value, TRUE));
        g_variant_unref(value);
        EXPECT_STREQ(printed.get(), p.Value) << p.Name;
    }
}

TEST_F(DbusMenuTest, RecursionDepthAndParentLimitTheLayout) {
    const struct {
        std::int32_t Parent;
        std::int32_t Depth;
        const char* Expected;
    } cases[] = {
        {0, 0, "0 submenu\n"},
        {0, 1,
         "0 submenu\n  1 '_Status of eth__0' enabled icon\n  2 separator\n"
         "  3 'Start at log-on & stay' enabled checkmark=1\n  4 '_Adapters' enabled submenu\n  8 'E_xit' enabled\n"},
        {0, 2, kSampleLayout},
        {0, kMaxLayoutDepth, kSampleLayout},
        {4, -1, "4 '_Adapters' enabled submenu\n  5 'eth0' enabled\n  6 'wlan0' enabled\n  7 'lo' not-enabled\n"},
        {4, 0, "4 '_Adapters' enabled submenu\n"},
        {7, -1, "7 'lo' not-enabled\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(Layout(c.Parent, c.Depth)), c.Expected) << "parent " << c.Parent << ", depth " << c.Depth;
}

TEST_F(DbusMenuTest, PropertyNamesFilterWhatIsSent) {
    // With only label asked, flags, types and icons vanish from the description; an unknown name
    // leaves bare ids.
    EXPECT_EQ(Describe(Layout(4, -1, {"label"})), "4 '_Adapters'\n  5 'eth0'\n  6 'wlan0'\n  7 'lo'\n");
    EXPECT_EQ(Describe(Layout(0, 1, {"no-such-property"})), "0\n  1\n  2\n  3\n  4\n  8\n");

    // Items come back in the order asked, 3 then 1, each with only the asked properties it has;
    // item 1 has no toggle-state, so it sends enabled alone.
    TReply group = CallMenu("GetGroupProperties",
                            g_variant_new("(@ai@as)", Ids({3, 1, 999}), Names({"toggle-state", "enabled"})));
    ASSERT_TRUE(group.Ok()) << group.ErrorMessage;
    const glib::TString printed(g_variant_print(group.Value.Get(), FALSE));
    EXPECT_STREQ(printed.get(), "([(3, {'enabled': <true>, 'toggle-state': <1>}), (1, {'enabled': <true>})],)")
        << "an id that is gone is left out";

    TReply all = CallMenu("GetGroupProperties", g_variant_new("(@ai@as)", Ids({}), Names({"type"})));
    ASSERT_TRUE(all.Ok()) << all.ErrorMessage;
    GVariant* items = g_variant_get_child_value(all.Value.Get(), 0);
    // Nine items: the root, five top-level items and three adapters.
    EXPECT_EQ(g_variant_n_children(items), 9u) << "no ids: every item, the root too";
    g_variant_unref(items);

    TReply label = CallMenu("GetProperty", g_variant_new("(is)", 8, "label"));
    ASSERT_TRUE(label.Ok()) << label.ErrorMessage;
    const glib::TString labelText(g_variant_print(label.Value.Get(), FALSE));
    EXPECT_STREQ(labelText.get(), "(<'E_xit'>,)");
    // A property the item does not have, or an empty name, is an error rather than an empty
    // answer.
    EXPECT_EQ(CallMenu("GetProperty", g_variant_new("(is)", 8, "toggle-state")).ErrorName, kInvalidArgs);
    EXPECT_EQ(CallMenu("GetProperty", g_variant_new("(is)", 8, "")).ErrorName, kInvalidArgs);
}

TEST_F(DbusMenuTest, ClickedRunsExactlyThatItemOnceAfterTheAnswer) {
    const struct {
        std::int32_t Id;
        int Action;
        std::u16string Key;
    } clickable[] = {{1, 1, u"{A}"}, {3, 2, u""}, {5, 3, u"{A}"}, {6, 3, u"{B}"}, {8, 9, u""}};
    for (const auto& c : clickable) {
        Choices_.clear();
        TReply reply = CallMenu("Event", g_variant_new("(isvu)", c.Id, "clicked", g_variant_new_int32(0), 0u));
        ASSERT_TRUE(reply.Ok()) << reply.ErrorMessage;
        // The handler runs after the call's reply, so the test waits for it; the extra loop time
        // then shows it ran only once.
        ASSERT_TRUE(RunUntil([&] { return !Choices_.empty(); })) << "id " << c.Id;
        RunFor(50);
        ASSERT_EQ(Choices_.size(), 1u) << "id " << c.Id;
        EXPECT_EQ(Choices_[0].Id, c.Id);
        EXPECT_EQ(Choices_[0].Action, c.Action);
        EXPECT_EQ(Choices_[0].Key, c.Key);
        EXPECT_EQ(Menu_->ItemId(Choices_[0].ItemKey), c.Id);
    }

    // The separator, the disabled item, the submenu and the root are answered and run nothing; so
    // are events other than a click.
    Choices_.clear();
    for (std::int32_t id : {2, 7, 4, 0})
        EXPECT_TRUE(CallMenu("Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u)).Ok()) << id;
    for (const char* event : {"hovered", "opened", "closed", "", "clicked "})
        EXPECT_TRUE(CallMenu("Event", g_variant_new("(isvu)", 8, event, g_variant_new_int32(0), 0u)).Ok()) << event;
    RunFor(100);
    EXPECT_TRUE(Choices_.empty());

    // EventGroup answers with the ids it could not find, 999 and -3; the disabled 7 is known, so
    // it is not listed, yet runs nothing, leaving 6 and 1 to run in the given order.
    TReply group = CallMenu("EventGroup", g_variant_new_parsed(
        "([(6, 'clicked', <0>, uint32 0), (999, 'clicked', <0>, uint32 0), (7, 'clicked', <0>, uint32 0),"
        " (-3, 'hovered', <''>, uint32 0), (1, 'clicked', <0>, uint32 0)],)"));
    ASSERT_TRUE(group.Ok()) << group.ErrorMessage;
    GVariant* errors = g_variant_get_child_value(group.Value.Get(), 0);
    EXPECT_EQ(IdList(errors), (std::vector<std::int32_t>{999, -3}));
    g_variant_unref(errors);
    ASSERT_TRUE(RunUntil([&] { return Choices_.size() == 2; }));
    RunFor(50);
    ASSERT_EQ(Choices_.size(), 2u);
    EXPECT_EQ(Choices_[0].Id, 6);
    EXPECT_EQ(Choices_[1].Id, 1);
}

TEST_F(DbusMenuTest, ClickHandlerMayChangeOrRemoveTheMenu) {
    // The click on id 1 drops the exit item and sets the menu again from inside the handler; the
    // click on 3 destroys the menu.
    OnActivated_ = [this](const TMenuChoice& choice) {
        if (choice.Id == 3) {
            Menu_.reset();  // the program ends, with another click waiting
            return;
        }
        Sample_.Root.Items.pop_back();
        Menu_->SetMenu(Sample_.Root);
    };
    ASSERT_TRUE(CallMenu("Event", g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u)).Ok());
    ASSERT_TRUE(RunUntil([&] { return Choices_.size() == 1; }));
    // The SetMenu made inside the handler took effect: four top-level items remain.
    EXPECT_EQ(Layout(0, 1).Children.size(), 4u);

    ASSERT_TRUE(CallMenu("EventGroup", g_variant_new_parsed("([(3, 'clicked', <0>, uint32 0),"
                                                            " (5, 'clicked', <0>, uint32 0)],)")).Ok());
    ASSERT_TRUE(RunUntil([&] { return !Menu_; }));
    RunFor(100);
    ASSERT_EQ(Choices_.size(), 2u) << "the click behind the one that took the menu down is dropped";
    EXPECT_EQ(Choices_.back().Id, 3);
    // With the menu object gone, its path no longer answers.
    EXPECT_FALSE(CallMenu("GetLayout", g_variant_new("(ii@as)", 0, -1, Names({}))).Ok());
}

TEST_F(DbusMenuTest, AboutToShowLetsTheProgramRefreshTheMenu) {
    // AboutToShow reports whether the layout changed; with no hook nothing changed, yet the
    // handler still ran.
    TReply unchanged = CallMenu("AboutToShow", g_variant_new("(i)", 0));
    ASSERT_TRUE(unchanged.Ok()) << unchanged.ErrorMessage;
    EXPECT_EQ(Printed(unchanged.Value.Get()), "(false,)");
    EXPECT_EQ(Refreshes_, 1);

    OnAboutToShow_ = [this] {
        TSampleMenu::Item(*Sample_.Adapters, u"veth1", 3, u"{D}");
        Menu_->SetMenu(Sample_.Root);
    };
    // The hook adds veth1 to the adapters, so showing id 4 answers true and the submenu now has
    // four children.
    TReply changed = CallMenu("AboutToShow", g_variant_new("(i)", 4));
    ASSERT_TRUE(changed.Ok()) << changed.ErrorMessage;
    EXPECT_EQ(Printed(changed.Value.Get()), "(true,)");
    EXPECT_EQ(Refreshes_, 2);
    EXPECT_EQ(Layout(4, 1).Children.size(), 4u);

    // The first list holds the known ids 0 and 4, the second the unknown 999; the handler runs
    // once for the whole group.
    TReply group = CallMenu("AboutToShowGroup", g_variant_new("(@ai)", Ids({0, 4, 999})));
    ASSERT_TRUE(group.Ok()) << group.ErrorMessage;
    EXPECT_EQ(Printed(group.Value.Get()), "([0, 4], [999])");
    EXPECT_EQ(Refreshes_, 3);

    OnAboutToShow_ = nullptr;
    // With only unknown ids no menu opens and the handler is not called; a single unknown id to
    // AboutToShow is an error, not false.
    TReply none = CallMenu("AboutToShowGroup", g_variant_new("(@ai)", Ids({999, -1})));
    ASSERT_TRUE(none.Ok()) << none.ErrorMessage;
    EXPECT_EQ(Printed(none.Value.Get()), "([], [999, -1])");
    EXPECT_EQ(Refreshes_, 3) << "no menu of these ids opens";
    EXPECT_EQ(CallMenu("AboutToShow", g_variant_new("(i)", 999)).ErrorName, kInvalidArgs);
    EXPECT_EQ(Refreshes_, 3);
}

TEST_F(DbusMenuTest, RevisionRisesOnceWhenItemsComeOrGoAndNeverForTheSameMenu) {
    std::uint32_t before = 0;
    const TLayoutNode old = Layout(0, -1, {}, &before);

    // The same items again, and then a rebuilt copy with equal content, must neither signal nor
    // raise the revision.
    Menu_->SetMenu(Sample_.Root);
    TSampleMenu copy;
    Menu_->SetMenu(copy.Root);  // a menu built again, every item new
    Sync();
    EXPECT_TRUE(Signals_.empty()) << "an unchanged menu sends nothing";
    EXPECT_EQ(Menu_->Revision(), before);

    // A second interface appears, before the others: it gets a new id, the others keep theirs.
    TMenuItem* added = TSampleMenu::Item(*Sample_.Adapters, u"veth1", 3, u"{D}");
    // Moves the just-appended veth1 to the front, before the existing adapters.
    Sample_.Adapters->Items.insert(Sample_.Adapters->Items.begin(), std::move(Sample_.Adapters->Items.back()));
    Sample_.Adapters->Items.pop_back();
    ASSERT_EQ(Sample_.Adapters->Items[0].get(), added);
    // Set twice: the second, unchanged, adds nothing, so exactly one LayoutUpdated arrives, with
    // revision before + 1 and parent 0.
    Menu_->SetMenu(Sample_.Root);
    Menu_->SetMenu(Sample_.Root);
    Sync();
    ASSERT_EQ(SignalNames(), std::vector<std::string>{"LayoutUpdated"});
    std::uint32_t revision = 0;
    std::int32_t parent = -1;
    g_variant_get(Signals_[0].Parameters.Get(), "(ui)", &revision, &parent);
    EXPECT_EQ(revision, before + 1);
    EXPECT_EQ(parent, 0);
    std::uint32_t now = 0;
    EXPECT_EQ(Describe(Layout(4, -1, {"label"}, &now)),
              "4 '_Adapters'\n  9 'veth1'\n  5 'eth0'\n  6 'wlan0'\n  7 'lo'\n");
    EXPECT_EQ(now, revision);

    // It goes and comes back: the same id again; ids of items gone are never given to others.
    Signals_.clear();
    // Two layout changes, each raising the revision once: veth1 removed, then wlan1 added, ending
    // at before + 3.
    Sample_.Adapters->Items.erase(Sample_.Adapters->Items.begin());
    Menu_->SetMenu(Sample_.Root);
    TSampleMenu::Item(*Sample_.Adapters, u"wlan1", 3, u"{E}");
    Menu_->SetMenu(Sample_.Root);
    Sync();
    EXPECT_EQ(SignalNames(), (std::vector<std::string>{"LayoutUpdated", "LayoutUpdated"}));
    EXPECT_EQ(Menu_->Revision(), before + 3);
    TSampleMenu::Item(*Sample_.Adapters, u"veth1", 3, u"{D}");
    Menu_->SetMenu(Sample_.Root);
    // veth1 returns with its old id 9, while wlan1 took 10 rather than 9.
    EXPECT_EQ(Describe(Layout(4, -1, {"label"})),
              "4 '_Adapters'\n  5 'eth0'\n  6 'wlan0'\n  7 'lo'\n  10 'wlan1'\n  9 'veth1'\n");
}

TEST_F(DbusMenuTest, ChangedValuesAloneAreSentAsProperties) {
    std::uint32_t before = 0;
    Layout(0, 0, {}, &before);
    // A new language, a check mark taken off, an interface disabled, a picture gone.
    Sample_.Root.Items[4]->Caption = u"&Beenden";
    Sample_.Root.Items[2]->Checked = false;
    Sample_.Adapters->Items[0]->Enabled = false;
    Sample_.Root.Items[0]->Picture = 0;
    Menu_->SetMenu(Sample_.Root);
    Menu_->SetMenu(Sample_.Root);
    Sync();
    // One ItemsPropertiesUpdated: new values in the first list (5 disabled, 8 relabelled), removed
    // properties in the second; the unchecked item loses toggle-state and toggle-type together,
    // and the revision stays.
    ASSERT_EQ(SignalNames(), std::vector<std::string>{"ItemsPropertiesUpdated"});
    const glib::TString printed(g_variant_print(Signals_[0].Parameters.Get(), FALSE));
    EXPECT_STREQ(printed.get(),
                 "([(5, {'enabled': <false>}), (8, {'label': <'_Beenden'>})],"
                 " [(1, ['icon-data']), (3, ['toggle-state', 'toggle-type'])])");
    EXPECT_EQ(Menu_->Revision(), before);
    EXPECT_EQ(Describe(Layout(0, 1, {"label", "toggle-type"})),
              "0\n  1 '_Status of eth__0'\n  2\n  3 'Start at log-on & stay'\n  4 '_Adapters'\n  8 '_Beenden'\n");
}

TEST_F(DbusMenuTest, HostileCallsAreRefusedAndTheMenuKeepsWorking) {
    // Each list is one longer than kMaxDbusMenuListLength, for ids, names and events.
    const std::vector<std::int32_t> tooMany(kMaxDbusMenuListLength + 1, 1);
    std::vector<const char*> manyNames(kMaxDbusMenuListLength + 1, "label");
    std::string manyEvents = "([";
    // Builds a GVariant text of kMaxDbusMenuListLength + 1 click tuples, turning the last comma
    // into the closing bracket.
    for (std::size_t i = 0; i <= kMaxDbusMenuListLength; ++i) manyEvents += "(1, 'clicked', <0>, uint32 0),";
    manyEvents.back() = ']';
    manyEvents += ",)";

    // Each call must fail with InvalidArgs: unknown ids, depths outside -1 to kMaxLayoutDepth,
    // lists over the limit and wrong signatures. GetGroupProperties with only unknown ids fails,
    // though unknown ids among known ones are just left out.
    const struct {
        const char* What;
        const char* Method;
        GVariant* Parameters;
    } calls[] = {
        {"unknown parent", "GetLayout", g_variant_new("(ii@as)", 999, -1, Names({}))},
        {"negative parent", "GetLayout", g_variant_new("(ii@as)", -1, -1, Names({}))},
        {"depth below -1", "GetLayout", g_variant_new("(ii@as)", 0, -2, Names({}))},
        {"depth INT_MIN", "GetLayout", g_variant_new("(ii@as)", 0, INT_MIN, Names({}))},
        {"depth too deep", "GetLayout", g_variant_new("(ii@as)", 0, kMaxLayoutDepth + 1, Names({}))},
        {"depth INT_MAX", "GetLayout", g_variant_new("(ii@as)", 0, INT_MAX, Names({}))},
        {"too many names", "GetLayout", g_variant_new("(ii@as)", 0, 1, Names(manyNames))},
        {"unknown ids only", "GetGroupProperties", g_variant_new("(@ai@as)", Ids({999, -7}), Names({}))},
        {"too many ids", "GetGroupProperties", g_variant_new("(@ai@as)", Ids(tooMany), Names({}))},
        {"too many names", "GetGroupProperties", g_variant_new("(@ai@as)", Ids({1}), Names(manyNames))},
        {"unknown id", "GetProperty", g_variant_new("(is)", 999, "label")},
        {"unknown id", "Event", g_variant_new("(isvu)", 999, "clicked", g_variant_new_int32(0), 0u)},
        {"too many events", "EventGroup", g_variant_new_parsed(manyEvents.c_str())},
        {"unknown id", "AboutToShow", g_variant_new("(i)", INT_MIN)},
        {"too many ids", "AboutToShowGroup", g_variant_new("(@ai)", Ids(tooMany))},
        {"wrong signature", "GetLayout", g_variant_new("(s)", "0")},
        {"wrong signature", "GetLayout", g_variant_new("(ii)", 0, -1)},
        {"wrong signature", "Event", g_variant_new("(is)", 1, "clicked")},
        {"wrong signature", "EventGroup", g_variant_new("(@ai)", Ids({1}))},
        {"wrong signature", "AboutToShow", g_variant_new("(u)", 0u)},
        {"no arguments", "GetProperty", nullptr},
    };
    for (const auto& c : calls) {
        TReply reply = CallMenu(c.Method, c.Parameters);
        EXPECT_FALSE(reply.Ok()) << c.Method << ": " << c.What;
        EXPECT_EQ(reply.ErrorName, kInvalidArgs) << c.Method << ": " << c.What << ": " << reply.ErrorMessage;
    }
    // An unknown method and a write to Version must fail; only the failure is checked here, not
    // the error name.
    EXPECT_FALSE(CallMenu("Launch", g_variant_new("(s)", "/bin/sh")).Ok());
    TReply set = Call(Host_.get(), Name_, kMenuPath, "org.freedesktop.DBus.Properties", "Set",
                      g_variant_new("(ssv)", kDbusMenuInterface, "Version", g_variant_new_uint32(4)));
    EXPECT_FALSE(set.Ok());

    // None of the refused calls ran an item, refreshed the menu or changed the layout, and a real
    // click still works.
    RunFor(100);
    EXPECT_TRUE(Choices_.empty()) << "no refused call ran an item";
    EXPECT_EQ(Refreshes_, 0);
    EXPECT_EQ(Describe(Layout()), kSampleLayout);
    ASSERT_TRUE(CallMenu("Event", g_variant_new("(isvu)", 8, "clicked", g_variant_new_int32(0), 0u)).Ok());
    EXPECT_TRUE(RunUntil([&] { return Choices_.size() == 1; }));
}

TEST_F(DbusMenuTest, APathInUseIsRefusedAndAMenuGoneAnswersNothing) {
    // A second export on a path in use and a malformed object path both throw EError.
    EXPECT_THROW(TDbusMenu(Service_.get(), kMenuPath, {}), EError);
    EXPECT_THROW(TDbusMenu(Service_.get(), "not a path", {}), EError);
    Menu_.reset();
    EXPECT_FALSE(CallMenu("GetLayout", g_variant_new("(ii@as)", 0, -1, Names({}))).Ok());
    // Once the old menu is gone the path can be taken again; a menu with no items shows only the
    // root.
    TDbusMenu again(Service_.get(), kMenuPath, {});
    EXPECT_EQ(Describe(Layout()), "0 submenu\n");
}

}  // namespace
}  // namespace pv::linuxsys

namespace pv::linuxsys {
namespace {

// Menus made by the module alone, without the sample's fixture: the caller's own item keys and
// menus deeper than the module takes.
class DbusMenuShapeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Service_ && Host_) << "no session bus (run under dbus-run-session)"; }

    // Reads the whole layout under parent with labels only; GetLayout's node is the second element
    // of its reply.
    std::string Read(std::int32_t parent = 0) {
        TReply reply = Call(Host_.get(), g_dbus_connection_get_unique_name(Service_.get()), kMenuPath,
                            kDbusMenuInterface, "GetLayout", g_variant_new("(ii@as)", parent, -1, Names({"label"})));
        EXPECT_TRUE(reply.Ok()) << reply.ErrorMessage;
        if (!reply.Ok()) return {};
        GVariant* node = g_variant_get_child_value(reply.Value.Get(), 1);
        const std::string described = Describe(ParseNode(node));
        g_variant_unref(node);
        return described;
    }

    glib::TConnection Service_ = sni::test::Connect();
    glib::TConnection Host_ = sni::test::Connect();
};

// The key function ignores the parent key, so an item's own key names it anywhere in the tree.
TEST_F(DbusMenuShapeTest, TheCallersKeysNumberTheItems) {
    // Keyed by the item's key alone, as a caller that names interfaces by their keys would.
    TDbusMenu menu(Service_.get(), kMenuPath, {},
                   [](const TMenuItem& item, const std::string&) { return Utf16ToUtf8(item.Key); });
    TMenuItem root;
    for (const char16_t* key : {u"{A}", u"{B}", u"{A}"}) root.Add({}, key)->Key = key;
    TMenuItem* sub = root.Add({}, u"sub");
    sub->Key = u"{S}";
    sub->Add({}, u"again {B}")->Key = u"{B}";  // the key of an item elsewhere: left out
    sub->Add({}, u"{C}")->Key = u"{C}";
    menu.SetMenu(root);
    // The second {A} gets its own id 3; the {B} inside the submenu is left out and {C} gets 5.
    EXPECT_EQ(Read(), "0\n  1 '{A}'\n  2 '{B}'\n  3 '{A}'\n  4 'sub'\n    5 '{C}'\n");
    EXPECT_EQ(menu.ItemId("{A}#2"), 3) << "the second item of a key is told apart by its order";

    // Reordered, one gone: every item keeps its id.
    std::swap(root.Items[0], root.Items[1]);
    // After the swap the items are {B}, {A}, the second {A}, sub; erasing index 2 removes the
    // second {A}.
    root.Items.erase(root.Items.begin() + 2);
    menu.SetMenu(root);
    // The remaining items keep ids 2, 1, 4 and 5, following their keys, not their places.
    EXPECT_EQ(Read(), "0\n  2 '{B}'\n  1 '{A}'\n  4 'sub'\n    5 '{C}'\n");
}

TEST_F(DbusMenuShapeTest, MenusDeeperThanTheLimitAreCut) {
    TDbusMenu menu(Service_.get(), kMenuPath, {});
    TMenuItem root;
    TMenuItem* level = &root;
    // Builds a chain kMaxMenuLevels + 4 levels deep, each item the only child of the one above.
    for (int i = 1; i <= kMaxMenuLevels + 4; ++i) level = level->Add({}, u"level " + Utf8ToUtf16(std::to_string(i)));
    menu.SetMenu(root);
    std::string expected = "0\n";
    // Only kMaxMenuLevels levels below the root are exported, numbered 1 to kMaxMenuLevels.
    for (int i = 1; i <= kMaxMenuLevels; ++i)
        expected += std::string(static_cast<std::size_t>(i) * 2, ' ') + std::to_string(i) + " 'level " +
                    std::to_string(i) + "'\n";
    EXPECT_EQ(Read(), expected);
    // The deepest kept item has no children-display property, so asking for it is InvalidArgs.
    TReply last = Call(Host_.get(), g_dbus_connection_get_unique_name(Service_.get()), kMenuPath, kDbusMenuInterface,
                       "GetProperty", g_variant_new("(is)", kMaxMenuLevels, "children-display"));
    EXPECT_EQ(last.ErrorName, kInvalidArgs) << "the deepest item kept is a plain item";
}

}  // namespace
}  // namespace pv::linuxsys
