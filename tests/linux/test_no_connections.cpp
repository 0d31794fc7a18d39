// The connectivity service before NetworkManager is asked.
#include <gtest/gtest.h>

#include "platform/connectivity.h"

namespace pv {
namespace {

// Until NetworkManager is asked: a manager there, whose every enumeration is empty. The program
// then shows no internet and takes the manager as working, every period.
TEST(ConnectivityService, ReportsNoConnectionsAndNoFailure) {
    std::unique_ptr<INlmManager> manager = DefaultService<IConnectivity>().CreateManager();
    ASSERT_NE(manager, nullptr);
    for (int period = 0; period < 3; ++period) {
        std::unique_ptr<INlmConnections> connections = manager->GetNetworkConnections();
        ASSERT_NE(connections, nullptr);
        EXPECT_EQ(connections->Next(), nullptr);
        EXPECT_EQ(connections->Next(), nullptr);
    }
}

}  // namespace
}  // namespace pv
