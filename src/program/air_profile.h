// The AIR check of one table, and the few figures about it that survive the check.
#pragma once

#include <cstddef>

#include "base/error.h"
#include "program/logup_units.h"
#include "program/program.h"

namespace zorvek {

// A round polynomial has m + 1 values, and interpolation takes at most 16.
inline constexpr std::size_t MAX_DEGREE_BOUND = 15;

struct AirProfile {
  std::size_t num_columns = 0;  // the virtual width V
  // Degree bound of the zerocheck: the constraints' degree plus 1, at least 2 with boundaries and 3 with buses.
  std::size_t m = 0;
  std::size_t unit_count = 0;  // LogUp units
  std::size_t unit_factor = LOGUP_UNIT_FACTOR;
  std::size_t unit_weight = 0;  // 1 a single unit, 2 a pair, 3 a pair whose second endpoint has a selector
  std::size_t mul_nodes = 0;    // reachable Mul nodes
  bool bits_read = false;       // some physical column is read as bits
  bool has_narrow_columns = false;
  bool needs_wide_lanes = false;  // some cell is no Bit, or some constant lies outside B8

  bool operator==(const AirProfile&) const = default;
};

// Checks, in this order, the arena, the degree, the declared width, the cells, and the expander against the layouts.
Result<AirProfile> validate_air_table(const TableDef& table);

}  // namespace zorvek
