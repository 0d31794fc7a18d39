#pragma once
// The interface table a started program samples next: its own snapshot, filled as a period of its
// timer would fill it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/program.h"
#include "netmon/interface_table.h"

namespace pv::test {

inline void SetProgramTable(TProgram* program, std::vector<TMibIfRow2> rows) {
    if (program == nullptr) {
        ADD_FAILURE() << "the table is the program's: start it first";
        return;
    }
    TInterfaceTable& table = program->TableSnapshot().Table();
    table.NumEntries = static_cast<std::uint32_t>(rows.size());
    table.Table = std::move(rows);
}

}  // namespace pv::test
