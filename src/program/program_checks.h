// All that is checked of a program before anything is committed. It needs the tables' heights, but no witness cell.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "program/air_profile.h"
#include "program/config.h"
#include "program/ordered_bus.h"
#include "program/program.h"

namespace zorvek {

struct CheckedTable {
  const TableDef* def = nullptr;  // inside the program
  std::size_t num_vars = 0;
  AirProfile profile{};
  RankClocks rank_clocks{};
};

// Checks, in this order: the numbers of public inputs and chiplet traces; the security floor against the digest; the
// ordered buses, ranked from the main table on; the main trace's height; and table by table the AIR, the fixed columns
// against the height and the columns that its buses read. The heights are those of the witness traces.
//
// Returns one record a table, in table order.
Result<std::vector<CheckedTable>> check_program(const Program& program, const Instance& instance,
                                                const ProverConfig& config, std::size_t main_num_vars,
                                                std::span<const std::size_t> chiplet_num_vars);

}  // namespace zorvek
