// The single instance on the session bus: the first start owns the name and serves the object,
// a second start (a process of its own) asks it for the settings window; calls from any other
// program of the session are checked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "linux/bus_test_support.h"
#include "linuxapp/single_instance.h"

namespace pv::linuxapp {
namespace {

using sni::test::Call;
using sni::test::Connect;
using sni::test::NameHasOwner;
using sni::test::RunFor;
using sni::test::RunUntil;
using sni::test::TReply;

// These are standard D-Bus interface and error names; the tests compare reply error names against
// them.
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kUnknownProperty[] = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr char kPropertyReadOnly[] = "org.freedesktop.DBus.Error.PropertyReadOnly";
constexpr char kUnknownInterface[] = "org.freedesktop.DBus.Error.UnknownInterface";
constexpr char kAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";

// Status stays -1 when the probe does not start or does not exit normally. Err collects everything
// the probe wrote to stderr.
struct TProbeResult {
    int Status = -1;
    std::string Err;
};

// Runs the second start. With serve, the main context runs meanwhile (the first instance in this
// process answers); without, this thread waits and the first instance cannot answer.
TProbeResult RunSecondStart(bool serve, int timeoutMs) {
    const std::string timeout = std::to_string(timeoutMs);
    // The probe gets its timeout in milliseconds as its only argument. g_spawn needs the null that
    // ends the vector.
    const char* argv[] = {PV_SECOND_INSTANCE_PROBE, timeout.c_str(), nullptr};
    GPid pid = 0;
    gint err = -1;
    TProbeResult result;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the waitpid calls below. Only a stderr pipe
    // is asked for.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &pid, nullptr, nullptr, &err, nullptr)) {
        ADD_FAILURE() << "the second start did not start";
        return result;
    }
    int status = 0;
    if (serve) {
        // Polling with WNOHANG inside RunUntil keeps the main context dispatching, so the first
        // instance in this process can answer the probe's call. The wait is bounded at 15 s.
        EXPECT_TRUE(RunUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15000));
    } else {
        // A blocking wait keeps the main context from running, so the probe's own timeout is what
        // ends it.
        waitpid(pid, &status, 0);
    }
    char buffer[4096];
    // The read runs until EOF, which comes once the child has exited and closed its end, so all of
    // stderr is kept.
    for (ssize_t n; (n = read(err, buffer, sizeof buffer)) > 0;) result.Err.append(buffer, static_cast<std::size_t>(n));
    close(err);
    // An end by a signal counts as -1, not as an exit code.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        // Both connections are made when the fixture is built; without a session bus the test
        // stops here.
        ASSERT_TRUE(Bus_ && Caller_);
    }

    // Show calls are counted, visibility reads Visible_, and report lines are kept in Reports_.
    // Calling emplace again replaces any earlier instance.
    TSingleInstance& Start() {
        Instance_.emplace(Bus_.get(), TInstanceHandlers{[this] { ++ShowCount_; }, [this] { return Visible_; }},
                          [this](const std::string& line) { Reports_.push_back(line); });
        return *Instance_;
    }

    // Calls go to the well-known name, so they reach whichever connection owns it at that moment.
    TReply CallInstance(const char* interfaceName, const char* method, GVariant* parameters) {
        return Call(Caller_.get(), kInstanceBusName, kInstancePath, interfaceName, method, parameters);
    }
    TReply ShowSettings() { return CallInstance(kInstanceInterface, kShowSettingsMethod, nullptr); }
    // Gives nullopt when the call fails or the value is not a boolean. The unwrapped value is a
    // new reference that held releases on every return.
    std::optional<bool> SettingsVisible() {
        TReply reply = CallInstance(kProperties, "Get", g_variant_new("(ss)", kInstanceInterface, kSettingsVisibleProperty));
        if (!reply.Ok()) return std::nullopt;
        GVariant* value = nullptr;
        g_variant_get(reply.Value.Get(), "(v)", &value);
        glib::TVariant held(value);
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
        return g_variant_get_boolean(value) != FALSE;
    }

    // Two separate connections: Bus_ owns the name and Caller_ plays another program, so every
    // call crosses the bus.
    glib::TConnection Bus_ = Connect();
    glib::TConnection Caller_ = Connect();  // another program of the session
    // The optional lets a test build the instance late, with its own handlers, and end it early
    // with reset.
    std::optional<TSingleInstance> Instance_;
    int ShowCount_ = 0;
    bool Visible_ = false;
    std::vector<std::string> Reports_;
};

TEST_F(SingleInstanceTest, ASecondStartShowsTheFirstOnesSettingsAndEndsWithZero) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    Instance_->Ready();
    // With serve set, this process dispatches the first instance's handler while the probe waits
    // for its answer.
    const TProbeResult second = RunSecondStart(true, kShowSettingsTimeoutMs);
    EXPECT_EQ(second.Status, 0);
    EXPECT_EQ(second.Err, "");
    EXPECT_TRUE(RunUntil([&] { return ShowCount_ == 1; }));
    // The extra 100 ms catches a second show, which would mean the request ran twice.
    RunFor(100);
    EXPECT_EQ(ShowCount_, 1);
    EXPECT_TRUE(NameHasOwner(Caller_.get(), kInstanceBusName));  // the first goes on
}

TEST_F(SingleInstanceTest, TheNameHasOneOwnerAndIsFreeWhenItEnds) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    glib::TConnection other = Connect();
    {
        // This second start uses another connection of the same session, so it finds the name
        // taken; empty handlers are enough for that role.
        TSingleInstance second(other.get(), {});
        EXPECT_EQ(second.Role(), TInstanceRole::Second);
        // The second start exports nothing.
        TReply reply = Call(Caller_.get(), g_dbus_connection_get_unique_name(other.get()), kInstancePath,
                            kInstanceInterface, kShowSettingsMethod, nullptr);
        EXPECT_FALSE(reply.Ok());
    }
    EXPECT_TRUE(NameHasOwner(Caller_.get(), kInstanceBusName));  // the second's end left the name alone
    // Ending the first instance releases the name.
    Instance_.reset();
    EXPECT_FALSE(NameHasOwner(Caller_.get(), kInstanceBusName));
    // Once the name is free, the next start on the other connection becomes first.
    TSingleInstance next(other.get(), {});
    EXPECT_EQ(next.Role(), TInstanceRole::First);
}

TEST_F(SingleInstanceTest, ASecondStartEndsWithZeroWhenTheFirstDoesNotAnswer) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    Instance_->Ready();
    // This thread waits for the second start: the first instance's context does not run.
    const TProbeResult silent = RunSecondStart(false, 300);
    EXPECT_EQ(silent.Status, 0);
    EXPECT_NE(silent.Err.find("pulsivo: the running instance did not show its settings"), std::string::npos)
        << silent.Err;
    EXPECT_EQ(std::count(silent.Err.begin(), silent.Err.end(), '\n'), 1) << silent.Err;
    // The call the probe left behind is dispatched now that the context runs.
    RunFor(100);  // the late call is still served; nothing breaks
}

TEST_F(SingleInstanceTest, ASecondStartReportsTheFirstOnesError) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    Instance_->Ready();
    // Ending comes before the probe starts, so its call is refused with kEndingError and the show
    // handler never runs.
    Instance_->Ending();
    const TProbeResult second = RunSecondStart(true, kShowSettingsTimeoutMs);
    EXPECT_EQ(second.Status, 0);
    EXPECT_NE(second.Err.find(kEndingError), std::string::npos) << second.Err;
    EXPECT_EQ(ShowCount_, 0);
}

struct THostileCall {
    const char* Name;
    const char* Interface;
    const char* Method;
    const char* Parameters;  // GVariant text, or null for none
    std::vector<std::string> Errors;  // any of these answers is right
};

TEST_F(SingleInstanceTest, HostileCallsAreAnsweredWithErrors) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    Instance_->Ready();
    // The cases cover wrong or extra arguments, unknown methods and properties, Set on the
    // read-only property, and other interfaces. Cases with several error names accept any one of
    // them.
    const THostileCall calls[] = {
        {"an argument", kInstanceInterface, kShowSettingsMethod, "('/usr/bin/xterm',)", {kInvalidArgs}},
        {"extra arguments", kInstanceInterface, kShowSettingsMethod, "(1, true)", {kInvalidArgs}},
        {"unknown method", kInstanceInterface, "Quit", nullptr, {kUnknownMethod}},
        {"method of another interface", "org.pulsivo.Other", kShowSettingsMethod, nullptr, {kUnknownMethod}},
        {"unknown property", kProperties, "Get", "('org.pulsivo.Pulsivo', 'Command')", {kUnknownProperty}},
        {"Get without a name", kProperties, "Get", "('org.pulsivo.Pulsivo',)", {kInvalidArgs}},
        {"Get with a number", kProperties, "Get", "('org.pulsivo.Pulsivo', 7)", {kInvalidArgs}},
        {"Set of the property", kProperties, "Set", "('org.pulsivo.Pulsivo', 'SettingsVisible', <true>)",
         {kPropertyReadOnly, kAccessDenied}},
        {"Set of the wrong type", kProperties, "Set", "('org.pulsivo.Pulsivo', 'SettingsVisible', <'yes'>)",
         {kPropertyReadOnly, kAccessDenied, kInvalidArgs}},
        {"Set of an unknown property", kProperties, "Set", "('org.pulsivo.Pulsivo', 'Command', <'ls'>)",
         {kUnknownProperty}},
        {"GetAll with a number", kProperties, "GetAll", "(1,)", {kInvalidArgs}},
        {"Get of another interface", kProperties, "Get", "('org.pulsivo.Other', 'SettingsVisible')",
         {kUnknownInterface}},
        {"GetAll of another interface", kProperties, "GetAll", "('org.freedesktop.DBus',)", {kUnknownInterface}},
    };
    for (const THostileCall& c : calls) {
        SCOPED_TRACE(c.Name);
        GVariant* parameters = c.Parameters != nullptr ? g_variant_parse(nullptr, c.Parameters, nullptr, nullptr, nullptr)
                                                       : nullptr;
        // Text that fails to parse stops the test, since sending no parameters would make a
        // different call.
        ASSERT_TRUE(c.Parameters == nullptr || parameters != nullptr);
        const TReply reply = CallInstance(c.Interface, c.Method, parameters);
        EXPECT_FALSE(reply.Ok());
        EXPECT_NE(std::find(c.Errors.begin(), c.Errors.end(), reply.ErrorName), c.Errors.end())
            << reply.ErrorName << ": " << reply.ErrorMessage;
    }
    EXPECT_EQ(ShowCount_, 0);
    // The instance still serves a right call.
    EXPECT_TRUE(ShowSettings().Ok());
    EXPECT_EQ(ShowCount_, 1);
}

TEST_F(SingleInstanceTest, ARequestBeforeReadyIsCarriedOutOnceWhenReady) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    // Before Ready the call is answered at once, but the show waits.
    EXPECT_TRUE(ShowSettings().Ok());  // answered at once
    // A second early call joins the same pending request.
    EXPECT_TRUE(ShowSettings().Ok());  // one pending request, not a queue
    RunFor(50);
    EXPECT_EQ(ShowCount_, 0);
    Instance_->Ready();
    // Ready carries out the pending request itself: the count is checked without running the
    // context.
    EXPECT_EQ(ShowCount_, 1);
    // A second Ready finds nothing pending.
    Instance_->Ready();
    RunFor(50);
    EXPECT_EQ(ShowCount_, 1);
    EXPECT_TRUE(ShowSettings().Ok());
    // Once ready, a call shows the window straight away.
    EXPECT_EQ(ShowCount_, 2);
}

TEST_F(SingleInstanceTest, RequestsAfterTheEndBeganAreRefused) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    EXPECT_TRUE(ShowSettings().Ok());  // pending
    Instance_->Ending();
    // Ending dropped the pending request, so this Ready carries out nothing.
    Instance_->Ready();  // too late: nothing is carried out
    const TReply refused = ShowSettings();
    EXPECT_EQ(refused.ErrorName, kEndingError);
    // After Ending, reading the property fails as well.
    EXPECT_FALSE(SettingsVisible().has_value());
    EXPECT_EQ(ShowCount_, 0);
}

TEST_F(SingleInstanceTest, SettingsVisibleFollowsTheProgramAndIsAnnounced) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    Visible_ = true;
    // Before Ready the property reads false without asking the handler, even though Visible_ is
    // true.
    EXPECT_EQ(SettingsVisible(), false);  // not ready: the program is not asked
    Instance_->Ready();
    EXPECT_EQ(SettingsVisible(), true);

    std::vector<bool> announced;
    // The filter is on Bus_'s unique name, because signals carry the owning connection's unique
    // name as their sender.
    const guint subscription = g_dbus_connection_signal_subscribe(
        Caller_.get(), g_dbus_connection_get_unique_name(Bus_.get()), kProperties, "PropertiesChanged",
        kInstancePath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
            const gchar* interfaceName = nullptr;
            GVariant* changed = nullptr;
            GVariant* invalidated = nullptr;
            // &s borrows the interface name, while @ gives new references to changed and
            // invalidated, which are released below.
            g_variant_get(parameters, "(&s@a{sv}@as)", &interfaceName, &changed, &invalidated);
            gboolean visible = FALSE;
            if (std::string(interfaceName) == kInstanceInterface &&
                g_variant_lookup(changed, kSettingsVisibleProperty, "b", &visible)) {
                static_cast<std::vector<bool>*>(data)->push_back(visible != FALSE);
            }
            g_variant_unref(changed);
            g_variant_unref(invalidated);
        },
        &announced, nullptr);
    // A round trip makes sure the bus has the subscription before anything is sent.
    EXPECT_TRUE(NameHasOwner(Caller_.get(), kInstanceBusName));

    // The value is still true, as last read, so no signal is sent.
    Instance_->SettingsVisibilityChanged();  // no change: nothing sent
    Visible_ = false;
    Instance_->SettingsVisibilityChanged();
    // A repeat with the same value sends nothing more: only one false is expected.
    Instance_->SettingsVisibilityChanged();
    Visible_ = true;
    Instance_->SettingsVisibilityChanged();
    // After both signals arrive, 100 ms more lets any extra one show up.
    EXPECT_TRUE(RunUntil([&] { return announced.size() >= 2; }));
    RunFor(100);
    EXPECT_EQ(announced, (std::vector<bool>{false, true}));
    EXPECT_EQ(SettingsVisible(), true);
    // The callback holds announced's address, so it is unsubscribed before announced goes out of
    // scope.
    g_dbus_connection_signal_unsubscribe(Caller_.get(), subscription);
}

TEST_F(SingleInstanceTest, IntrospectionDescribesTheObject) {
    ASSERT_EQ(Start().Role(), TInstanceRole::First);
    const TReply reply = CallInstance("org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
    ASSERT_TRUE(reply.Ok()) << reply.ErrorMessage;
    const gchar* xml = nullptr;
    g_variant_get(reply.Value.Get(), "(&s)", &xml);
    // TNodeInfo owns the parsed XML; a null result means the XML did not parse.
    glib::TNodeInfo node(g_dbus_node_info_new_for_xml(xml, nullptr));
    ASSERT_TRUE(node) << xml;
    GDBusInterfaceInfo* ours = g_dbus_node_info_lookup_interface(node.get(), kInstanceInterface);
    ASSERT_NE(ours, nullptr) << xml;
    EXPECT_NE(g_dbus_interface_info_lookup_method(ours, kShowSettingsMethod), nullptr);
    GDBusPropertyInfo* visible = g_dbus_interface_info_lookup_property(ours, kSettingsVisibleProperty);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(std::string(visible->signature), "b");
    // The flags must be exactly readable, never writable.
    EXPECT_EQ(visible->flags, G_DBUS_PROPERTY_INFO_FLAGS_READABLE);
    int properties = 0;
    // Exactly one Properties entry means the interface is not listed twice.
    for (GDBusInterfaceInfo** i = node->interfaces; *i != nullptr; ++i) properties += std::string((*i)->name) == kProperties;
    EXPECT_EQ(properties, 1) << xml;
}

TEST_F(SingleInstanceTest, AnErrorOfTheProgramIsReportedAndTheCallStillAnswered) {
    // The show handler throws, and the visibility handler is left empty.
    Instance_.emplace(Bus_.get(), TInstanceHandlers{[] { throw std::runtime_error("no window"); }, {}},
                      [this](const std::string& line) { Reports_.push_back(line); });
    Instance_->Ready();
    EXPECT_TRUE(ShowSettings().Ok());
    // The report is "pulsivo: showing the settings window: " followed by the exception's message.
    EXPECT_EQ(Reports_, std::vector<std::string>{"pulsivo: showing the settings window: no window"});
    // With no visibility handler, the property reads false.
    EXPECT_EQ(SettingsVisible(), false);  // no callback: not shown
}

}  // namespace
}  // namespace pv::linuxapp
