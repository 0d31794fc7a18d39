#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/linux/message_box.h"
#include "platform/message_box.h"

namespace pv {
namespace {

TEST(LinuxMessageBox, OneCleanLinePerMessage) {
    struct Case {
        std::u16string Caption;
        std::u16string Text;
        std::string Line;
    };
    const Case cases[] = {
        {u"Pulsivo", u"Settings saved", "pulsivo: Pulsivo: Settings saved\n"},
        {u"Pulsivo", u"First line\r\nsecond line\nthird\rfourth", "pulsivo: Pulsivo: First line second line third fourth\n"},
        {u"Pulsivo", u"Paragraph\n\n\nnext", "pulsivo: Pulsivo: Paragraph next\n"},
        {u"Pulsivo", u"\nleading and trailing\n", "pulsivo: Pulsivo:  leading and trailing \n"},
        {u"Pulsivo", u"line\u2028separator\u2029paragraph", "pulsivo: Pulsivo: line separator paragraph\n"},
        // Terminal escapes and other controls are dropped, so the text cannot steer the terminal.
        {u"Pulsivo", u"\x1b[31mred\x1b[0m\tbell\a\u009b2J\u007f", "pulsivo: Pulsivo: [31mred[0mbell2J\n"},
        {u"Two\nlines", u"text", "pulsivo: Two lines: text\n"},
        {u"Grüße", u"Netzwerk “LAN” — 5 €", "pulsivo: Grüße: Netzwerk “LAN” — 5 €\n"},
        {u"Pulsivo", u"emoji \U0001F600, lone \xD800 surrogate", "pulsivo: Pulsivo: emoji \U0001F600, lone \uFFFD surrogate\n"},
        {u"", u"", "pulsivo: : \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::MessageLine(c.Caption, c.Text), c.Line) << c.Line;
}

// The answer is the one the box gives by default: its type's default button.
TEST(LinuxMessageBox, AnswersWithTheDefaultButton) {
    constexpr std::uint32_t kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
                            kRetryCancel = 0x5, kCancelTryContinue = 0x6;
    constexpr std::uint32_t kSecond = 0x100, kThird = 0x200, kFourth = 0x300;
    constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7,
                  kIdContinue = 11;
    struct Case {
        std::uint32_t Flags;
        int Answer;
    };
    const Case cases[] = {
        {mb::kOk, kIdOk},
        {mb::kIconError, kIdOk},
        {mb::kIconWarning | mb::kOk, kIdOk},
        {kOkCancel, kIdOk},
        {kOkCancel | kSecond, kIdCancel},
        {kAbortRetryIgnore, kIdAbort},
        {kAbortRetryIgnore | kThird, kIdIgnore},
        {kYesNoCancel | mb::kIconInformation, kIdYes},
        {kYesNoCancel | kThird, kIdCancel},
        {kYesNo, kIdYes},
        {kYesNo | kSecond | mb::kIconWarning, kIdNo},
        {kYesNo | kThird, kIdYes},  // a button the box does not have: its first
        {kRetryCancel | kSecond, kIdCancel},
        {kRetryCancel, kIdRetry},
        {kCancelTryContinue | kThird, kIdContinue},
        {kOkCancel | kFourth, kIdOk},
        {0xF, kIdOk},  // no such box type
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::DefaultAnswer(c.Flags), c.Answer) << std::hex << c.Flags;
}

// Without a bus the box is its line on standard error (notifications: test_notifications.cpp, on a
// bus of the tests' own).
TEST(LinuxMessageBox, WithoutBusWritesTheLineToStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(linuxsys::ShowMessage(nullptr, u"The file cannot be written:\n/home/u/.config", u"Pulsivo",
                                       mb::kIconError));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pulsivo: Pulsivo: The file cannot be written: /home/u/.config\n");
}

TEST(LinuxMessageBox, KindByTheBoxIcon) {
    constexpr std::uint32_t kIconQuestion = 0x20;
    EXPECT_EQ(linuxsys::MessageKind(mb::kIconError), linuxsys::TNotificationKind::Error);
    EXPECT_EQ(linuxsys::MessageKind(mb::kIconWarning | 0x4), linuxsys::TNotificationKind::Warning);
    EXPECT_EQ(linuxsys::MessageKind(mb::kIconInformation | 0x100), linuxsys::TNotificationKind::Information);
    EXPECT_EQ(linuxsys::MessageKind(kIconQuestion), linuxsys::TNotificationKind::Plain);
    EXPECT_EQ(linuxsys::MessageKind(mb::kOk), linuxsys::TNotificationKind::Plain);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// While the program has a window open to carry them, boxes go there first: asked on the thread
// that runs the main loop only (windows are that thread's); a box the window does not take, or one
// from another thread, goes on as a notification or, without a server, as its line.
TEST(LinuxMessageBox, AnOpenWindowCarriesTheBoxOnTheMainLoopsThreadOnly) {
    struct TAsked {
        std::u16string Text, Caption;
        std::uint32_t Flags;
    };
    std::vector<TAsked> asked;
    bool carry = true;
    linuxsys::SetMessageDialog([&](std::u16string_view text, std::u16string_view caption, std::uint32_t flags) {
        asked.push_back({std::u16string(text), std::u16string(caption), flags});
        return carry;
    });
    constexpr std::uint32_t kYesNoSecond = 0x4 | 0x100;
    constexpr int kIdNo = 7;
    const auto show = [] {
        return MessageBoxes().Show(0, u"Cannot write the file", u"Pulsivo", mb::kIconWarning | kYesNoSecond);
    };

    ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));  // as while the main loop runs
    testing::internal::CaptureStderr();
    EXPECT_EQ(show(), kIdNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the window carried it";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, u"Cannot write the file");
    EXPECT_EQ(asked[0].Caption, u"Pulsivo");
    EXPECT_EQ(asked[0].Flags, mb::kIconWarning | kYesNoSecond);

    carry = false;  // no window shows
    testing::internal::CaptureStderr();
    EXPECT_EQ(show(), kIdNo);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked.size(), 2u);

    carry = true;
    int answer = 0;
    std::thread other([&] {
        testing::internal::CaptureStderr();
        answer = show();
        testing::internal::GetCapturedStderr();
    });
    other.join();
    EXPECT_EQ(answer, kIdNo);
    EXPECT_EQ(asked.size(), 2u) << "not asked from another thread";
    g_main_context_release(g_main_context_default());

    // The main thread outside the main loop (the context not held): not asked either.
    testing::internal::CaptureStderr();
    show();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked.size(), 2u);
    linuxsys::SetMessageDialog({});
    // Without a notification server (none runs for the tests) the box not carried was its line.
    EXPECT_EQ(line, "pulsivo: Pulsivo: Cannot write the file\n");
}

}  // namespace
}  // namespace pv
