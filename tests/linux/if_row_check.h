/*
 * Checks that two interface-table rows, or two lists of them, match on a fixed set of fields,
 * reporting each mismatching field as its own failure.
 */
#pragma once
// Compares interface-table rows field by field (the row type has padding, so no byte comparison),
// naming the field that differs.
#include <gtest/gtest.h>

#include <vector>

#include "platform/if_table.h"

namespace pv::linuxnet::test {

// Every field is checked, even after an earlier one fails.
inline void ExpectSameRow(const TMibIfRow2& got, const TMibIfRow2& want) {
    EXPECT_EQ(got.InterfaceGuid, want.InterfaceGuid);
    EXPECT_EQ(got.Alias, want.Alias);
    EXPECT_EQ(got.Description, want.Description);
    EXPECT_EQ(got.Type, want.Type);
    EXPECT_EQ(got.InterfaceAndOperStatusFlags, want.InterfaceAndOperStatusFlags);
    EXPECT_EQ(got.OperStatus, want.OperStatus);
    EXPECT_EQ(got.MediaConnectState, want.MediaConnectState);
    EXPECT_EQ(got.ReceiveLinkSpeed, want.ReceiveLinkSpeed);
    EXPECT_EQ(got.InOctets, want.InOctets);
    EXPECT_EQ(got.InUcastOctets, want.InUcastOctets);
    EXPECT_EQ(got.InMulticastOctets, want.InMulticastOctets);
    EXPECT_EQ(got.InBroadcastOctets, want.InBroadcastOctets);
    EXPECT_EQ(got.OutOctets, want.OutOctets);
    EXPECT_EQ(got.OutUcastOctets, want.OutUcastOctets);
    EXPECT_EQ(got.OutMulticastOctets, want.OutMulticastOctets);
    EXPECT_EQ(got.OutBroadcastOctets, want.OutBroadcastOctets);
}

inline void ExpectSameRows(const std::vector<TMibIfRow2>& got, const std::vector<TMibIfRow2>& want) {
    // A size mismatch fails and returns from this helper only, so the caller's test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Each failure below carries the row's index, for example row 2; rows are matched by
        // position, so order counts.
        SCOPED_TRACE("row " + std::to_string(i));
        ExpectSameRow(got[i], want[i]);
    }
}

}  // namespace pv::linuxnet::test
