// LogUp units. A unit is one helper column h: the fraction N / D of one endpoint, or, where the table's degree leaves
// room for it, the sum N1 / D1 + N2 / D2 of two Permutation endpoints.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "program/bus.h"

namespace zorvek {

// A helper column is a B256 value a row, committed as this many B128 polynomials.
inline constexpr std::size_t LOGUP_UNIT_FACTOR = 2;

struct LogupUnit {
  std::size_t first = 0;                // position among the table's endpoints
  std::optional<std::size_t> second{};  // the other endpoint of a pair
  bool lookup = false;                  // a Lookup endpoint, which is never paired

  bool operator==(const LogupUnit&) const = default;
};

// The units of a table of degree bound m, by first endpoint. From m = 4 on, Permutation endpoints pair up in order.
std::vector<LogupUnit> table_units(std::span<const PermutationCheck> endpoints, std::size_t m);

}  // namespace zorvek
