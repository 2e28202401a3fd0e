// A service is the schema of the endpoint through which a chiplet offers its rows. The chiplet and the tables that
// request from it derive their endpoints from the same schema, so their keys agree.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "program/bus.h"

namespace zorvek {

// Read from the next value column.
struct ValueSlot {
  std::string label{};
};

struct ConstantSlot {
  ConstantKey constant{};
  std::string label{};
};

struct EmitRankSlot {};

using ServiceSlot = std::variant<ValueSlot, ConstantSlot, EmitRankSlot>;

struct Service {
  std::vector<ServiceSlot> slots{};  // the key elements, in order
  std::string bus_id{};
  BusKind kind = BusKind::Permutation;

  // The endpoint whose Value slots read `value_columns` in order, on the rows where `selector` is one.
  [[nodiscard]] Result<PermutationCheckSpec> sources(std::span<const std::size_t> value_columns, EmitSide side,
                                                     std::size_t selector) const;
};

}  // namespace zorvek
