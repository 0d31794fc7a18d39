#include <gtest/gtest.h>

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
