#include <gtest/gtest.h>

#include "platform/user_registry.h"

namespace pv {
namespace {

// No registry on Linux: nothing opens, and every call on the "none" key fails without harm.
TEST(LinuxUserRegistry, EveryCallFailsCleanly) {
    IUserRegistry& reg = UserRegistry();
    for (const bool create : {false, true}) {
        EXPECT_EQ(reg.OpenKey(u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", create), 0u);
    }
    EXPECT_FALSE(reg.ValueExists(0, u"Pulsivo"));
    EXPECT_FALSE(reg.WriteString(0, u"Pulsivo", u"/usr/bin/pulsivo --tray"));
    EXPECT_FALSE(reg.ValueExists(0, u"Pulsivo"));
    EXPECT_FALSE(reg.DeleteValue(0, u"Pulsivo"));
    reg.CloseKey(0);
}

}  // namespace
}  // namespace pv
