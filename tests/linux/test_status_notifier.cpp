// The panel icons on a private session bus, seen from a fake watcher and a client that plays the
// panel's host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "linux/bus_test_support.h"
#include "linux/fake_watcher.h"
#include "platform/errors.h"
#include "platform/linux/status_notifier.h"

namespace pv::sni {
namespace {

using test::Call;
using test::RunFor;
using test::RunUntil;
using test::TFakeWatcher;
using test::TReply;

// A picture whose every pixel differs in each byte, so that a swapped byte order or a mixed-up
// size shows.
TPicture Pattern(int size, std::uint32_t seed) {
    // Width and height both equal size, and the pixels are filled index by index, so a valid
    // picture holds exactly size*size entries.
    TPicture picture{size, size, {}};
    for (int i = 0; i < size * size; ++i) {
        const auto n = static_cast<std::uint32_t>(i) + seed;
        // Each byte comes from n = index + seed, masked to 8 bits: high byte 0x40+n, then 3n, 5n,
        // and 7n+size in the low byte. For example, size 16, seed 0, index 1 gives 0x41, 0x03,
        // 0x05, 0x17, so 0x41030517. Because of the size term, two sizes differ even at the same
        // index.
        picture.Pixels.push_back(((0x40 + n) & 0xFF) << 24 | ((n * 3) & 0xFF) << 16 | ((n * 5) & 0xFF) << 8 |
                                 ((n * 7 + static_cast<std::uint32_t>(size)) & 0xFF));
    }
    return picture;
}

// Every picture size that MakePictures asks for is built from the same seed. This lets a test
// rebuild the expected bytes for any size it reads back.
TPanelIcon Icon(const std::u16string& key, const std::u16string& tip, std::uint32_t seed = 0) {
    TPanelIcon icon;
    icon.Key = key;
    icon.Tip = tip;
    icon.Pictures = MakePictures([seed](int size) { return Pattern(size, seed); });
    return icon;
}

// The bytes of a picture as an item must publish them: A, R, G, B per pixel.
std::vector<std::uint8_t> NetworkOrder(const TPicture& picture) {
    // Expected wire bytes, flattened pixel by pixel in order.
    std::vector<std::uint8_t> bytes;
    // The high byte goes first, so 0x41030517 becomes 41 03 05 17. A picture published
    // little-endian would fail the comparison.
    for (std::uint32_t p : picture.Pixels)
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(p >> shift));
    return bytes;
}

// (ai) of 256 Ki numbers: a megabyte where a host sends two.
GVariant* LongArray() {
    // The array holds 256*1024 int32 values of 7, which is 1 MiB of payload.
    std::vector<gint32> numbers(256 * 1024, 7);
    GVariant* array = g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, numbers.data(), numbers.size(), sizeof(gint32));
    // The array is wrapped as the single child of a tuple, so it forms a complete parameter body
    // of type (ai) that the call can send as it is.
    return g_variant_new_tuple(&array, 1);
}

// One handler call as the fixture saw it. For Scroll, First is the delta and Second is 1 for
// horizontal and 0 otherwise. The defaulted == lets whole vectors of events be compared in one
// expectation.
struct TEvent {
    std::string Kind;
    std::uint32_t Icon;
    int First;
    int Second;
    bool operator==(const TEvent&) const = default;
};

class StatusNotifierTest : public testing::Test {
protected:
    // Host_ is connected when the fixture is built. A null connection stops each test here with a
    // hint on how to run it.
    void SetUp() override { ASSERT_TRUE(Host_) << "no session bus (run under dbus-run-session)"; }

    void TearDown() override {
        // Drops the subscriptions made by WatchSignals. Their callback holds this, so they must
        // not outlive the fixture.
        for (guint id : Subscriptions_) g_dbus_connection_signal_unsubscribe(Host_.get(), id);
    }

    // Each handler appends to Events_, so a test can compare the full sequence of calls. The
    // second constructor argument collects report lines in Reports_, which tests count to check
    // how often a missing watcher is reported.
    std::unique_ptr<TStatusNotifierService> MakeService() {
        TPanelHandlers handlers;
        handlers.Activate = [this](std::uint32_t icon, int x, int y) { Events_.push_back({"Activate", icon, x, y}); };
        handlers.SecondaryActivate = [this](std::uint32_t icon, int x, int y) {
            Events_.push_back({"SecondaryActivate", icon, x, y});
        };
        handlers.ContextMenu = [this](std::uint32_t icon, int x, int y) {
            Events_.push_back({"ContextMenu", icon, x, y});
        };
        handlers.Scroll = [this](std::uint32_t icon, int delta, TScrollOrientation orientation) {
            // Orientation is folded into an int, so TEvent stays one flat type for every handler.
            Events_.push_back({"Scroll", icon, delta, orientation == TScrollOrientation::Horizontal ? 1 : 0});
        };
        return std::make_unique<TStatusNotifierService>(handlers,
                                                        [this](const std::string& line) { Reports_.push_back(line); });
    }

    // Records the names of every signal the item's bus name sends.
    void WatchSignals(const std::string& busName) {
        // Only the sender is filtered, on the item's bus name. Null interface, member, path and
        // arg0 match any signal. The callback keeps only the member name. This is passed as user
        // data with no destroy notify, which is why TearDown must unsubscribe.
        Subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            Host_.get(), busName.c_str(), nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
               gpointer self) { static_cast<StatusNotifierTest*>(self)->Signals_.push_back(name); },
            this, nullptr));
        // The match rule is in place once the bus answered a later call of the same connection.
        test::NameHasOwner(Host_.get(), busName);
    }

    // Calls the item's object path. The default interface is the item interface, and the
    // Properties interface can be passed instead.
    TReply CallItem(const std::string& busName, const char* method, GVariant* parameters,
                    const char* interfaceName = kItemInterface) {
        return Call(Host_.get(), busName, kItemPath, interfaceName, method, parameters);
    }

    // Host_ is a separate client connection that plays the panel's host. It is declared first, so
    // it exists before any test body runs.
    glib::TConnection Host_ = test::Connect();
    std::vector<TEvent> Events_;
    std::vector<std::string> Reports_;
    std::vector<std::string> Signals_;
    // Subscription ids that TearDown removes.
    std::vector<guint> Subscriptions_;
};

// Checks that each Add gives a separate registration, that every name carries the process id, and
// that each registration is sent from the connection that owns that name.
TEST_F(StatusNotifierTest, EveryShownIconIsOneRegisteredItemWithItsOwnName) {
    TFakeWatcher watcher;
    ASSERT_TRUE(watcher.OwnsName());
    auto service = MakeService();
    ASSERT_TRUE(service->Add(1, Icon(u"{PULSIVO-ALL}", u"All interfaces")));
    ASSERT_TRUE(service->Add(7, Icon(u"{eth0-key}", u"eth0")));
    ASSERT_TRUE(service->Add(9, Icon(u"{wlan0-key}", u"wlan0")));
    ASSERT_TRUE(RunUntil([&] { return watcher.Services().size() == 3; }));

    // Only the prefix is fixed: the StatusNotifierItem name, the process id, and a dash. What
    // follows is left to the service.
    const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
    std::vector<std::string> names{service->BusName(1), service->BusName(7), service->BusName(9)};
    // The comparison is ordered, so registrations must reach the watcher in the order of the Add
    // calls.
    EXPECT_EQ(watcher.Services(), names);
    for (const test::TRegistration& r : watcher.Registrations()) {
        EXPECT_EQ(r.Service.rfind(prefix, 0), 0u) << r.Service;
        EXPECT_TRUE(test::NameHasOwner(Host_.get(), r.Service));
        // Each item calls from the connection that owns its name.
        TReply owner = Call(Host_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetNameOwner", g_variant_new("(s)", r.Service.c_str()));
        ASSERT_TRUE(owner.Ok());
        const gchar* unique = nullptr;
        g_variant_get(owner.Value.Get(), "(&s)", &unique);
        EXPECT_EQ(r.Sender, unique);
    }
    EXPECT_EQ(service->Count(), 3u);
    // The extra 100 ms lets any repeated registration arrive, so the count below would catch a
    // duplicate.
    RunFor(100);
    EXPECT_EQ(watcher.Registrations().size(), 3u) << "each item registers once";
    EXPECT_TRUE(Reports_.empty());

    // Add refuses a number that is already in use and does not replace that icon.
    EXPECT_FALSE(service->Add(7, Icon(u"{other}", u"other"))) << "a number in use";
    TPanelIcon broken = Icon(u"{broken}", u"broken");
    // With one pixel fewer than width*height in the third picture, Add returns false and leaves no
    // entry under 12.
    broken.Pictures[2].Pixels.pop_back();
    EXPECT_FALSE(service->Add(12, broken));
    EXPECT_FALSE(service->Has(12));
    // Waits long enough for any stray registration to show up. Neither rejected Add may have
    // reached the watcher.
    RunFor(100);
    EXPECT_EQ(watcher.Services().size(), 3u);

    // The name is kept so it can be checked after the icon is gone.
    const std::string removed = service->BusName(7);
    EXPECT_TRUE(service->Remove(7));
    // A second Remove of the same number reports false.
    EXPECT_FALSE(service->Remove(7));
    // The name is released asynchronously, so the test polls the bus until it has no owner.
    EXPECT_TRUE(RunUntil([&] { return !test::NameHasOwner(Host_.get(), removed); }));
    EXPECT_EQ(service->Count(), 2u);
}

TEST_F(StatusNotifierTest, PropertiesReadBackAsGiven) {
    TFakeWatcher watcher;
    auto service = MakeService();
    // A GUID key, plus a tip with CRLF, angle brackets and an ampersand, to exercise the Id, Title
    // and ToolTip conversions. Seed 11 keeps these pixels distinct from other tests.
    const TPanelIcon icon = Icon(u"{4D36E972-E325-11CE-BFC1-08002BE10318}",
                                 u"Ethernet <2>\r\nSpeed: 1 Gbit/s\r\nReceived: 1.50 MB & more", 11);
    ASSERT_TRUE(service->Add(3, icon));
    TReply all = test::GetAllItemProperties(Host_.get(), service->BusName(3));
    ASSERT_TRUE(all.Ok()) << all.ErrorName << ": " << all.ErrorMessage;
    GVariant* dict = g_variant_get_child_value(all.Value.Get(), 0);
    glib::TVariant properties(dict);
    const auto text = [&](const char* name) {
        const gchar* value = nullptr;
        return g_variant_lookup(properties.Get(), name, "&s", &value) ? std::string(value) : std::string("(none)");
    };
    EXPECT_EQ(text("Category"), "Hardware");
    EXPECT_EQ(text("Status"), "Active");
    // Id is "pulsivo-" followed by the key unchanged.
    EXPECT_EQ(text("Id"), "pulsivo-{4D36E972-E325-11CE-BFC1-08002BE10318}");
    // Title is only the tip's first line, with no escaping.
    EXPECT_EQ(text("Title"), "Ethernet <2>");
    // Starting from TRUE means a lookup that left the value untouched could not pass as false.
    gboolean isMenu = TRUE;
    EXPECT_TRUE(g_variant_lookup(properties.Get(), "ItemIsMenu", "b", &isMenu));
    EXPECT_FALSE(isMenu);
    const gchar* menu = nullptr;
    EXPECT_TRUE(g_variant_lookup(properties.Get(), "Menu", "&o", &menu));
    EXPECT_STREQ(menu, kNoMenuPath);

    GVariantIter* pixmaps = nullptr;
    // IconPixmap is an array of (width, height, bytes) entries, one per picture.
    ASSERT_TRUE(g_variant_lookup(properties.Get(), "IconPixmap", "a(iiay)", &pixmaps));
    std::vector<int> sizes;
    gint32 w = 0;
    gint32 h = 0;
    GVariantIter* bytes = nullptr;
    while (g_variant_iter_next(pixmaps, "(iiay)", &w, &h, &bytes)) {
        std::vector<std::uint8_t> got;
        guchar b = 0;
        while (g_variant_iter_next(bytes, "y", &b)) got.push_back(b);
        g_variant_iter_free(bytes);
        EXPECT_EQ(w, h);
        sizes.push_back(w);
        // Each entry must equal the pattern for its own size in A, R, G, B order. Both byte order
        // and the pairing of size with data are checked.
        EXPECT_EQ(got, NetworkOrder(Pattern(w, 11))) << "picture of size " << w;
    }
    g_variant_iter_free(pixmaps);
    // Sizes are published in ascending order: 16, 22, 24, 32, 48.
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48}));

    const gchar* title = nullptr;
    const gchar* body = nullptr;
    // ToolTip is (icon name, pixmaps, title, body). The first two are skipped by passing nullptr.
    ASSERT_TRUE(g_variant_lookup(properties.Get(), "ToolTip", "(&sa(iiay)&s&s)", nullptr, nullptr, &title, &body));
    EXPECT_STREQ(title, "Ethernet <2>");
    // The body is the tip after its first line, with CRLF turned into LF and & escaped as &amp;.
    // The title keeps <2> unescaped.
    EXPECT_STREQ(body, "Speed: 1 Gbit/s\nReceived: 1.50 MB &amp; more");

    // One property on its own, as hosts read it after a signal.
    glib::TVariant status = test::ItemProperty(Host_.get(), service->BusName(3), "Status");
    // A single Properties.Get must give the same value as GetAll.
    ASSERT_FALSE(status.Empty());
    EXPECT_STREQ(g_variant_get_string(status.Get(), nullptr), "Active");
}

// Each host method reaches the matching handler exactly once, with the icon's number and the
// call's arguments passed through.
TEST_F(StatusNotifierTest, HostRequestsRunTheHandlersWithTheIconsNumber) {
    TFakeWatcher watcher;
    auto service = MakeService();
    ASSERT_TRUE(service->Add(5, Icon(u"{a}", u"a")));
    ASSERT_TRUE(service->Add(6, Icon(u"{b}", u"b")));
    struct Case {
        std::uint32_t icon;
        const char* method;
        // This is a function pointer rather than a value, so each call gets a freshly built
        // parameter variant.
        GVariant* (*parameters)();
        TEvent expected;
    };
    // Negative coordinates pass through unchanged. Orientation is matched regardless of case:
    // "vertical" maps to 0 and "Horizontal" to 1.
    const Case cases[] = {
        {5, "Activate", [] { return g_variant_new("(ii)", 100, 200); }, {"Activate", 5, 100, 200}},
        {6, "Activate", [] { return g_variant_new("(ii)", -1, 0); }, {"Activate", 6, -1, 0}},
        {6, "SecondaryActivate", [] { return g_variant_new("(ii)", 3, 4); }, {"SecondaryActivate", 6, 3, 4}},
        {5, "ContextMenu", [] { return g_variant_new("(ii)", 7, 8); }, {"ContextMenu", 5, 7, 8}},
        {5, "Scroll", [] { return g_variant_new("(is)", -120, "vertical"); }, {"Scroll", 5, -120, 0}},
        {6, "Scroll", [] { return g_variant_new("(is)", 1, "Horizontal"); }, {"Scroll", 6, 1, 1}},
    };
    for (const Case& c : cases) {
        // Clearing first means each case must produce exactly its own single event.
        Events_.clear();
        TReply reply = CallItem(service->BusName(c.icon), c.method, c.parameters());
        EXPECT_TRUE(reply.Ok()) << c.method << ": " << reply.ErrorName;
        EXPECT_EQ(Events_, std::vector<TEvent>{c.expected}) << c.method;
    }
}

// Malformed calls, calls to unknown members and a property write must each get a specific D-Bus
// error without reaching a handler. The item must stay readable and callable afterwards.
TEST_F(StatusNotifierTest, HostileCallsGetErrorsAndTheItemKeepsWorking) {
    TFakeWatcher watcher;
    auto service = MakeService();
    ASSERT_TRUE(service->Add(2, Icon(u"{x}", u"x")));
    const std::string name = service->BusName(2);
    // A 1 MiB string, used as the orientation argument.
    const std::string huge(1 << 20, 'v');
    struct Case {
        const char* what;
        const char* interfaceName;
        const char* method;
        GVariant* parameters;
        const char* error;
    };
    const char* props = "org.freedesktop.DBus.Properties";
    // Wrong argument types, counts or values give InvalidArgs. Unknown methods and interfaces give
    // UnknownMethod. Unknown properties, other interfaces and any Set give InvalidArgs. GetAll
    // with the wrong signature gives UnknownMethod.
    const Case cases[] = {
        {"no arguments", kItemInterface, "Activate", nullptr, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a string for a point", kItemInterface, "Activate", g_variant_new("(s)", "1,2"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"three numbers", kItemInterface, "ContextMenu", g_variant_new("(iii)", 1, 2, 3),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"unsigned numbers", kItemInterface, "SecondaryActivate", g_variant_new("(uu)", 1u, 2u),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"unknown orientation", kItemInterface, "Scroll", g_variant_new("(is)", 1, "diagonal"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a megabyte of orientation", kItemInterface, "Scroll", g_variant_new("(is)", 1, huge.c_str()),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a long array for a point", kItemInterface, "Activate", LongArray(), "org.freedesktop.DBus.Error.InvalidArgs"},
        {"unknown method", kItemInterface, "Quit", nullptr, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"unknown interface", "org.example.Nothing", "Activate", g_variant_new("(ii)", 1, 2),
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"unknown property", props, "Get", g_variant_new("(ss)", kItemInterface, "Secret"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"property of another interface", props, "Get", g_variant_new("(ss)", "org.example.Nothing", "Id"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"writing a property", props, "Set",
         g_variant_new("(ssv)", kItemInterface, "Title", g_variant_new_string("pwned")),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"all of an unknown interface", props, "GetAll", g_variant_new("(s)", "org.example.Nothing"),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"GetAll with a number", props, "GetAll", g_variant_new("(i)", 5), "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Case& c : cases) {
        TReply reply = Call(Host_.get(), name, kItemPath, c.interfaceName, c.method, c.parameters);
        EXPECT_FALSE(reply.Ok()) << c.what;
        EXPECT_EQ(reply.ErrorName, c.error) << c.what << ": " << reply.ErrorMessage;
    }
    // The item answers only at its own object path. Any other path gives UnknownMethod.
    TReply otherPath = Call(Host_.get(), name, "/elsewhere", kItemInterface, "Activate", g_variant_new("(ii)", 1, 2));
    EXPECT_EQ(otherPath.ErrorName, "org.freedesktop.DBus.Error.UnknownMethod") << otherPath.ErrorMessage;
    EXPECT_TRUE(Events_.empty()) << "no bad call reached a handler";

    // Title still reads "x", so the refused Set changed nothing, and a valid Activate still runs
    // its handler.
    glib::TVariant title = test::ItemProperty(Host_.get(), name, "Title");
    ASSERT_FALSE(title.Empty());
    EXPECT_STREQ(g_variant_get_string(title.Get(), nullptr), "x");
    EXPECT_TRUE(CallItem(name, "Activate", g_variant_new("(ii)", 1, 2)).Ok());
    EXPECT_EQ(Events_, (std::vector<TEvent>{{"Activate", 2, 1, 2}}));
}

TEST_F(StatusNotifierTest, CallsWhileAnItemIsTakenDownAreRefused) {
    TFakeWatcher watcher;
    auto service = MakeService();
    // Sends an Activate and lets it reach the item's connection, whose main-context side has not
    // run it yet when the caller takes the icon down.
    auto sendActivate = [&](const std::string& name, bool* answered) {
        // An asynchronous call with a 5 s timeout. The callback discards any error and sets the
        // flag either way, so the flag means only that the call finished.
        g_dbus_connection_call(
            Host_.get(), name.c_str(), kItemPath, kItemInterface, "Activate", g_variant_new("(ii)", 1, 1), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer flag) {
                // The reply is taken into a TVariant so it is released. It holds null when the
                // call failed.
                glib::TVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
                *static_cast<bool*>(flag) = true;
            },
            answered);
        // A blocking sleep that never iterates the main context. The message can arrive, but
        // nothing dispatches it before the next step.
        g_usleep(50 * 1000);
    };
    ASSERT_TRUE(service->Add(4, Icon(u"{x}", u"x")));
    bool firstAnswered = false;
    sendActivate(service->BusName(4), &firstAnswered);
    // Remove runs before the queued Activate is dispatched, so that call must be refused rather
    // than run the handler.
    service->Remove(4);
    ASSERT_TRUE(RunUntil([&] { return firstAnswered; }));
    EXPECT_TRUE(Events_.empty()) << "a handler ran for an icon already removed";

    // The whole service goes with a call in flight: nothing runs, nothing crashes.
    ASSERT_TRUE(service->Add(5, Icon(u"{y}", u"y")));
    bool secondAnswered = false;
    sendActivate(service->BusName(5), &secondAnswered);
    // Destroying the whole service while a call is queued. The caller must still get an answer.
    service.reset();
    ASSERT_TRUE(RunUntil([&] { return secondAnswered; }));
    EXPECT_TRUE(Events_.empty());
}

TEST_F(StatusNotifierTest, AHandlerMayRemoveItsOwnIconOrThrow) {
    TFakeWatcher watcher;
    std::unique_ptr<TStatusNotifierService> service;
    // Static because the error handler lambda cannot capture. It is cleared since it persists
    // across repeated runs.
    static std::vector<std::u16string> errors;
    errors.clear();
    SetErrorHandler([](const std::u16string& message) noexcept { errors.push_back(message); });
    TPanelHandlers handlers;
    // Captures service by reference before it is assigned. The handler removes the very icon whose
    // call it is serving.
    handlers.Activate = [&](std::uint32_t icon, int, int) { service->Remove(icon); };
    handlers.ContextMenu = [](std::uint32_t, int, int) { throw EError(u"menu failed"); };
    service = std::make_unique<TStatusNotifierService>(handlers, [](const std::string&) {});
    ASSERT_TRUE(service->Add(1, Icon(u"{x}", u"x")));
    const std::string name = service->BusName(1);
    // An EError thrown in a handler goes to the error handler, and the host's call still gets a
    // normal reply.
    EXPECT_TRUE(CallItem(name, "ContextMenu", g_variant_new("(ii)", 0, 0)).Ok());
    EXPECT_EQ(errors, std::vector<std::u16string>{u"menu failed"});
    TReply activate = CallItem(name, "Activate", g_variant_new("(ii)", 0, 0));
    // Removing the icon inside its own handler must still let that call reply successfully.
    EXPECT_TRUE(activate.Ok()) << activate.ErrorName << ": " << activate.ErrorMessage;
    EXPECT_FALSE(service->Has(1));
    EXPECT_TRUE(RunUntil([&] { return !test::NameHasOwner(Host_.get(), name); }));
    // Resets the process-wide error handler so later tests do not append to the static vector.
    SetErrorHandler(nullptr);
}

TEST_F(StatusNotifierTest, OnlyRealChangesAreSignalled) {
    TFakeWatcher watcher;
    auto service = MakeService();
    TPanelIcon icon = Icon(u"{eth0}", u"eth0\r\nSent: 0 B", 1);
    ASSERT_TRUE(service->Add(8, icon));
    WatchSignals(service->BusName(8));
    struct Case {
        const char* what;
        // Changes build on each other, since every case edits the same icon. The expected signals
        // are listed in the order they must arrive.
        void (*change)(TPanelIcon&);
        std::vector<std::string> signals;
    };
    // Rebuilding identical pictures, or changing the key, sends nothing. Any pixel or a dropped
    // size sends NewIcon. Changing only the tip body sends NewToolTip. A changed first line sends
    // NewToolTip then NewTitle. Status sends NewStatus.
    const Case cases[] = {
        {"nothing", [](TPanelIcon&) {}, {}},
        {"the same picture made again",
         [](TPanelIcon& i) { i.Pictures = MakePictures([](int s) { return Pattern(s, 1); }); },
         {}},
        {"one pixel", [](TPanelIcon& i) { i.Pictures[4].Pixels[100] ^= 1; }, {"NewIcon"}},
        {"the tip's body", [](TPanelIcon& i) { i.Tip = u"eth0\r\nSent: 1 B"; }, {"NewToolTip"}},
        {"the name", [](TPanelIcon& i) { i.Tip = u"eth1\r\nSent: 1 B"; }, {"NewToolTip", "NewTitle"}},
        {"the status", [](TPanelIcon& i) { i.Status = TItemStatus::Passive; }, {"NewStatus"}},
        {"a picture size dropped", [](TPanelIcon& i) { i.Pictures.pop_back(); }, {"NewIcon"}},
        {"the key (fixed at the start)", [](TPanelIcon& i) { i.Key = u"{other}"; }, {}},
    };
    for (const Case& c : cases) {
        // The change is made and Signals_ cleared before Modify, so only the signals from this
        // Modify are counted.
        c.change(icon);
        Signals_.clear();
        ASSERT_TRUE(service->Modify(8, icon)) << c.what;
        // A sync point: the same connection answers a call after it sent any signal.
        ASSERT_TRUE(test::ItemProperty(Host_.get(), service->BusName(8), "Id").Get() != nullptr);
        // Gives the host's main context time to run the signal callbacks before the comparison.
        RunFor(20);
        EXPECT_EQ(Signals_, c.signals) << c.what;
    }
    // Modify refuses an unknown number.
    EXPECT_FALSE(service->Modify(99, icon)) << "an unknown number";
    TPanelIcon broken = icon;
    // A zero-width picture is refused.
    broken.Pictures[0].Width = 0;
    EXPECT_FALSE(service->Modify(8, broken));
    glib::TVariant id = test::ItemProperty(Host_.get(), service->BusName(8), "Id");
    // Id still reflects the key from Add, so neither the refused Modify nor the key change altered
    // it.
    EXPECT_STREQ(g_variant_get_string(id.Get(), nullptr), "pulsivo-{eth0}");
}

// After the watcher restarts, each live item must register exactly once with the new one, and no
// missing-watcher report may appear.
TEST_F(StatusNotifierTest, AWatcherThatRestartsGetsEveryItemAgain) {
    auto watcher = std::make_unique<TFakeWatcher>();
    auto service = MakeService();
    ASSERT_TRUE(service->Add(1, Icon(u"{a}", u"a")));
    ASSERT_TRUE(service->Add(2, Icon(u"{b}", u"b")));
    ASSERT_TRUE(RunUntil([&] { return watcher->Services().size() == 2; }));
    watcher.reset();
    // Dropping the watcher releases its name, and the service notices this through WatcherPresent.
    ASSERT_TRUE(RunUntil([&] { return !service->WatcherPresent(); }));
    watcher = std::make_unique<TFakeWatcher>();
    ASSERT_TRUE(RunUntil([&] { return watcher->Services().size() == 2; }));
    std::vector<std::string> again = watcher->Services();
    // Both lists are sorted because the order of re-registration is not fixed.
    std::sort(again.begin(), again.end());
    std::vector<std::string> names{service->BusName(1), service->BusName(2)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(again, names);
    RunFor(100);
    EXPECT_EQ(watcher->Registrations().size(), 2u) << "each item registers once with the new watcher";
    // The streamed message, and so front(), is only evaluated when the expectation fails, which is
    // when Reports_ is non-empty.
    EXPECT_TRUE(Reports_.empty()) << "a restart is not a missing watcher: " << Reports_.front();
}

// With no report callback, the report goes to stderr. It must appear once even across two Adds, a
// late watcher and that watcher leaving.
TEST_F(StatusNotifierTest, WithoutAWatcherTheServiceWaitsAndSaysSoOnce) {
    testing::internal::CaptureStderr();
    {
        TPanelHandlers none;
        TStatusNotifierService service(none);
        ASSERT_TRUE(service.Add(1, Icon(u"{a}", u"a")));
        RunFor(200);
        ASSERT_TRUE(service.Add(2, Icon(u"{b}", u"b")));
        RunFor(200);
        EXPECT_FALSE(service.WatcherPresent());
        // A watcher that then comes gets both; one that goes again is not reported once more.
        {
            TFakeWatcher late;
            ASSERT_TRUE(RunUntil([&] { return late.Services().size() == 2; }));
        }
        // Waits after the late watcher leaves, so a second report would have time to appear.
        RunFor(200);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, std::string(kNoWatcherMessage) + "\n");
}

TEST_F(StatusNotifierTest, AWatcherStillStartingGetsTheRegistrationOnARetry) {
    auto service = MakeService();
    ASSERT_TRUE(service->Add(1, Icon(u"{a}", u"a")));
    // 100 ms is enough for the service to report the missing watcher once.
    RunFor(100);
    ASSERT_EQ(Reports_, std::vector<std::string>{kNoWatcherMessage});
    // This watcher owns its name but provides its object only after 350 ms, so the first
    // registration attempts fail.
    TFakeWatcher starting(/*objectDelayMs=*/350);
    ASSERT_TRUE(RunUntil([&] { return starting.Services().size() == 1; }));
    EXPECT_GE(starting.EarlyCalls(), 1) << "the first attempt reached a watcher without its object";
    EXPECT_EQ(starting.Services(), std::vector<std::string>{service->BusName(1)});
    // The failed early attempts add no second report.
    EXPECT_EQ(Reports_.size(), 1u);
}

TEST_F(StatusNotifierTest, AWatcherThatKeepsRefusingIsToldOnceAndTheNextOneGetsTheItem) {
    auto service = MakeService();
    ASSERT_TRUE(service->Add(1, Icon(u"{a}", u"a")));
    RunFor(100);
    // Only reports that arrive from here on are counted.
    Reports_.clear();  // no watcher yet: said once, as another test shows
    {
        // A 60 s delay means this watcher's object never appears during the test.
        TFakeWatcher broken(/*objectDelayMs=*/60000);
        // The service may keep retrying for up to 12 s before it gives up.
        ASSERT_TRUE(RunUntil([&] { return !Reports_.empty(); }, 12000));
        RunFor(300);
        ASSERT_EQ(Reports_.size(), 1u);
        // The give-up report names the item by its Id.
        EXPECT_NE(Reports_[0].find("pulsivo-{a}"), std::string::npos) << Reports_[0];
        EXPECT_GE(broken.EarlyCalls(), 2) << "retried before giving up";
        EXPECT_TRUE(broken.Registrations().empty());
    }
    // After the refusing watcher leaves, a working one still gets the item, which was never
    // dropped from the service.
    TFakeWatcher working;
    ASSERT_TRUE(RunUntil([&] { return working.Services().size() == 1; }));
    EXPECT_TRUE(service->Has(1));
}

}  // namespace
}  // namespace pv::sni

namespace pv::sni {
namespace {

// Constructing the service without a reachable session bus must throw an EError whose message
// contains "No session bus".
TEST(StatusNotifierWithoutBus, NoSessionBusIsAnError) {
    // g_getenv returns null when the variable is unset, and in that case an empty string is kept.
    const std::string saved = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    // This path does not exist, so connecting to the session bus fails.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pulsivo-test/bus", TRUE);
    try {
        TStatusNotifierService service(TPanelHandlers{}, [](const std::string&) {});
        ADD_FAILURE() << "a service without a bus";
    } catch (const EError& e) {
        EXPECT_NE(e.Message.find(u"No session bus"), std::u16string::npos) << e.what();
    }
    // Restores the address for any test that runs afterwards.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), TRUE);
}

}  // namespace
}  // namespace pv::sni
