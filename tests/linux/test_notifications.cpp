// Message boxes and tray balloons as desktop notifications, read back from a fake server; standard
// error when no server answers.
#include <gtest/gtest.h>

#include <string>

#include "linux/bus_test_support.h"
#include "linux/fake_notification_server.h"
#include "platform/linux/message_box.h"
#include "platform/linux/notifications.h"
#include "platform/message_box.h"
#include "platform/shell_notify.h"

namespace pv::linuxsys {
namespace {

using test::TFakeNotificationServer;
using test::TNotifyCall;

constexpr int kServerDefaultTimeout = -1;
constexpr std::uint32_t kYesNo = 0x4;
constexpr std::uint32_t kSecondButton = 0x100;
constexpr int kIdOk = 1;
constexpr int kIdNo = 7;

// NotificationBody turns UTF-16 text into UTF-8 body markup. &, < and > become entities, and an
// existing &amp; is escaped again. Quotes stay as they are. CR LF, a lone CR and U+2028 each
// become one \n. ESC, tab, BEL and U+009B are dropped, and a lone surrogate becomes U+FFFD.
TEST(NotificationText, BodyIsEscapedForMarkup) {
    struct Case {
        std::u16string Text;
        std::string Body;
    };
    const Case cases[] = {
        {u"plain", "plain"},
        {u"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {u"<b>bold</b> <a href=\"file:///etc\">link</a> <img src=\"x\"/>",
         "&lt;b&gt;bold&lt;/b&gt; &lt;a href=\"file:///etc\"&gt;link&lt;/a&gt; &lt;img src=\"x\"/&gt;"},
        {u"&amp; stays text", "&amp;amp; stays text"},
        {u"can't \"quote\"", "can't \"quote\""},
        {u"one\r\ntwo\nthree\rfour\u2028five", "one\ntwo\nthree\nfour\nfive"},
        {u"\r\n\r\n", "\n\n"},
        {u"\x1b[31mred\tbell\a\u009b", "[31mredbell"},
        {u"Grüße “LAN” \U0001F600 lone \xD800", "Grüße “LAN” \U0001F600 lone \uFFFD"},
        {u"", ""},
    };
    // Each failure prints the expected body, so the failing case can be found among the rows.
    for (const Case& c : cases) EXPECT_EQ(NotificationBody(c.Text), c.Body) << c.Body;
}

// In these cases only the low bits pick the kind: 1, 2 and 3 give information, warning and error,
// while 4 gives Plain. 0x10 and 0x20 added on top change nothing, and 0xFFFFFFF0, whose low bits
// are zero, is Plain.
TEST(NotificationText, BalloonKindByIconBits) {
    struct Case {
        std::uint32_t Flags;
        TNotificationKind Kind;
    };
    const Case cases[] = {
        {0, TNotificationKind::Plain},          {1, TNotificationKind::Information},
        {2, TNotificationKind::Warning},        {3, TNotificationKind::Error},
        {4, TNotificationKind::Plain},          {0x10 | 3, TNotificationKind::Error},  // no-sound bit
        {0x20 | 2, TNotificationKind::Warning}, {0xFFFFFFF0, TNotificationKind::Plain},
    };
    for (const Case& c : cases) EXPECT_EQ(BalloonKind(c.Flags), c.Kind) << std::hex << c.Flags;
}

// ---- message boxes ----------------------------------------------------------------------------

TEST(MessageNotifications, OneNotificationPerBoxWithTheIconsLook) {
    // The server is constructed before any Show, so every box below finds one and none should fall
    // back to standard error.
    TFakeNotificationServer server;
    struct Case {
        std::uint32_t Flags;
        int Urgency;
        const char* Icon;
        int Answer;
    };
    // Only the error icon raises urgency to critical. A box without icon bits sends an empty icon
    // name, and the Yes/No box with the second button as default answers kIdNo.
    const Case cases[] = {
        {mb::kIconError, kUrgencyCritical, "dialog-error", kIdOk},
        {mb::kIconWarning, kUrgencyNormal, "dialog-warning", kIdOk},
        {mb::kIconInformation, kUrgencyNormal, "dialog-information", kIdOk},
        {mb::kOk, kUrgencyNormal, "", kIdOk},
        {kYesNo | kSecondButton | mb::kIconWarning, kUrgencyNormal, "dialog-warning", kIdNo},
    };
    // Captured so the test can show that nothing fell back to standard error while a server took
    // the calls.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // The caption serves as both app name and summary, and the text is escaped as body markup,
        // so <x>& turns into entities.
        EXPECT_EQ(MessageBoxes().Show(0, u"Cannot write\n/home/u/<x>&", u"Pulsivo", c.Flags), c.Answer);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a server took every message";
    const std::vector<TNotifyCall> calls = server.Notifications();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << cases[i].Flags);
        EXPECT_EQ(calls[i].AppName, "Pulsivo");
        // ReplacesId 0 makes each box a new notification. No actions are offered, so the answer is
        // the box's default, as the cases expect.
        EXPECT_EQ(calls[i].ReplacesId, 0u);
        EXPECT_EQ(calls[i].Summary, "Pulsivo");
        EXPECT_EQ(calls[i].Body, "Cannot write\n/home/u/&lt;x&gt;&amp;");
        EXPECT_EQ(calls[i].Urgency, cases[i].Urgency);
        EXPECT_EQ(calls[i].AppIcon, cases[i].Icon);
        // The one icon name goes into both AppIcon and ImagePath.
        EXPECT_EQ(calls[i].ImagePath, cases[i].Icon);
        EXPECT_TRUE(calls[i].Actions.empty());
        EXPECT_EQ(calls[i].ExpireTimeout, kServerDefaultTimeout);
    }
}

// The summary is plain text, unlike the body. CR LF folds into one space, ESC is dropped, and <
// stays unescaped.
TEST(MessageNotifications, SummaryIsOneLine) {
    TFakeNotificationServer server;
    // A nonzero return is the id the server gave, and an empty body is sent as an empty string.
    ASSERT_NE(ShowNotification(u"Two\r\nlines\x1b and <b>", u"", TNotificationKind::Plain, 0), 0u);
    const std::vector<TNotifyCall> calls = server.Notifications();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Summary, "Two lines and <b>") << "the summary is plain text";
    EXPECT_EQ(calls[0].Body, "");
}

// Asserted first because the fallback to standard error is only taken while no one owns the
// notification name.
TEST(MessageNotifications, WithoutServerTheLineGoesToStandardError) {
    glib::TConnection bus = sni::test::Connect();
    ASSERT_FALSE(sni::test::NameHasOwner(bus.get(), kNotificationsName));
    testing::internal::CaptureStderr();
    const int answer = MessageBoxes().Show(0, u"The file cannot be written:\n/home/u/.config", u"Pulsivo",
                                           mb::kIconError);
    // The fallback line is "pulsivo: ", the caption, ": " and the text, with its newline folded
    // into a space.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pulsivo: Pulsivo: The file cannot be written: /home/u/.config\n");
    EXPECT_EQ(answer, kIdOk);
    // ShowNotification returns 0 when no server took the notification.
    EXPECT_EQ(ShowNotification(u"title", u"body", TNotificationKind::Error, 0), 0u);
}

// A null bus goes straight to the standard error line, and ShowMessage reports false.
TEST(MessageNotifications, NoBusWritesTheLine) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ShowMessage(nullptr, u"text", u"caption", mb::kIconWarning));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pulsivo: caption: text\n");
}

// A server that takes the call and never answers: the caller goes on after the answer's timeout
// and the message is not lost.
TEST(MessageNotifications, ServerThatNeverAnswersDoesNotHoldTheCaller) {
    // Silent mode receives Notify but never replies, so Show waits only until the reply's timeout.
    TFakeNotificationServer server(TFakeNotificationServer::TMode::Silent);
    testing::internal::CaptureStderr();
    const int answer = MessageBoxes().Show(0, u"Settings cannot be saved", u"Pulsivo", kYesNo | kSecondButton);
    // An unanswered call still writes the line, while the server recorded the one notification and
    // the default answer kIdNo comes back.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pulsivo: Pulsivo: Settings cannot be saved\n");
    EXPECT_EQ(answer, kIdNo);
    EXPECT_EQ(server.Notifications().size(), 1u);
}

// ---- balloons ---------------------------------------------------------------------------------

TNotifyIconData Balloon(const std::u16string& title, const std::u16string& text, std::uint32_t infoFlags,
                        std::uint32_t timeout = 0) {
    // Builds a request carrying the icon, tip and balloon flags; tests clear kNifInfo to get a
    // request without a balloon.
    TNotifyIconData data;
    data.Flags = shell::kNifIcon | shell::kNifTip | shell::kNifInfo;
    SetField(data.InfoTitle, title);
    SetField(data.Info, text);
    data.InfoFlags = infoFlags;
    data.Timeout = timeout;
    return data;
}

// TBalloon keeps what was last shown for one icon across ShowBalloon calls, and ShowBalloon
// returns true only when it sent a notification.
TEST(BalloonNotifications, ShownOncePerBalloonAndReplaced) {
    TFakeNotificationServer server;
    TBalloon shown;
    ASSERT_TRUE(ShowBalloon(Balloon(u"eth0", u"Link up & <fast>", 1, 10000), shown));
    // Every later modify request of the icon still carries the balloon: no second notification.
    EXPECT_FALSE(ShowBalloon(Balloon(u"eth0", u"Link up & <fast>", 1, 10000), shown));
    // Another balloon takes the place of the first one.
    ASSERT_TRUE(ShowBalloon(Balloon(u"eth0", u"Link down", 3), shown));
    // A request without the balloon's flag says nothing about it.
    TNotifyIconData plain = Balloon(u"eth0", u"ignored", 2);
    plain.Flags &= ~shell::kNifInfo;
    EXPECT_FALSE(ShowBalloon(plain, shown));

    const std::vector<TNotifyCall> calls = server.Notifications();
    // Only the first and third requests reached the server.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Summary, "eth0");
    EXPECT_EQ(calls[0].Body, "Link up &amp; &lt;fast&gt;");
    EXPECT_EQ(calls[0].ImagePath, "dialog-information");
    EXPECT_EQ(calls[0].Urgency, kUrgencyNormal);
    // A timeout of 10000 passes through as ExpireTimeout, while the second balloon's timeout of 0
    // becomes the server default -1.
    EXPECT_EQ(calls[0].ExpireTimeout, 10000);
    EXPECT_EQ(calls[0].ReplacesId, 0u);
    EXPECT_EQ(calls[1].Body, "Link down");
    EXPECT_EQ(calls[1].Urgency, kUrgencyCritical);
    EXPECT_EQ(calls[1].ExpireTimeout, kServerDefaultTimeout);
    EXPECT_NE(shown.NotificationId, 0u);
    // The replacing notification carries the first one's id, so the server updates it in place
    // rather than stacking a second.
    EXPECT_EQ(calls[1].ReplacesId, shown.NotificationId);

    // An empty text takes the balloon away; the same balloon later is a new one.
    const std::uint32_t id = shown.NotificationId;
    EXPECT_FALSE(ShowBalloon(Balloon(u"eth0", u"", 3), shown));
    // The close is seen by the server only later, so the loop runs until it was recorded.
    EXPECT_TRUE(sni::test::RunUntil([&] { return server.Closed().size() == 1; }));
    EXPECT_EQ(server.Closed().at(0), id);
    // After the close the TBalloon is cleared, so the same text counts as new and goes out with
    // ReplacesId 0.
    EXPECT_TRUE(ShowBalloon(Balloon(u"eth0", u"Link down", 3), shown));
    EXPECT_EQ(server.Notifications().size(), 3u);
    EXPECT_EQ(server.Notifications().back().ReplacesId, 0u);

    // The icon leaving the panel takes its balloon with it.
    const std::uint32_t last = shown.NotificationId;
    // CloseBalloon closes the shown notification and clears both id and text in the TBalloon.
    CloseBalloon(shown);
    EXPECT_TRUE(sni::test::RunUntil([&] { return server.Closed().size() == 2; }));
    EXPECT_EQ(server.Closed().at(1), last);
    EXPECT_EQ(shown.NotificationId, 0u);
    EXPECT_TRUE(shown.Text.empty());
}

TEST(BalloonNotifications, TriedOnceWithoutServer) {
    TBalloon shown;
    // Without a server ShowBalloon fails and leaves the id at 0, yet the text is kept, so the same
    // balloon is not retried once a server appears.
    EXPECT_FALSE(ShowBalloon(Balloon(u"wlan0", u"No internet", 2), shown));
    EXPECT_EQ(shown.NotificationId, 0u);
    // Once a server is there, the same balloon is not repeated; a new one is shown.
    TFakeNotificationServer server;
    EXPECT_FALSE(ShowBalloon(Balloon(u"wlan0", u"No internet", 2), shown));
    EXPECT_TRUE(ShowBalloon(Balloon(u"wlan0", u"Internet", 1), shown));
    EXPECT_EQ(server.Notifications().size(), 1u);
}

}  // namespace
}  // namespace pv::linuxsys
