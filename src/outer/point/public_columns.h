// The value sum_x eqw(x) f(x) at a claim point of the columns f that are public: fixed shapes, bus clocks, and the row
// weights of a Lookup bus.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "claims/logup/bus_challenges.h"
#include "outer/point/split_eq_table.h"
#include "program/bus.h"
#include "program/fixed_column.h"
#include "program/ordered_bus.h"

namespace zorvek {

// For a shape that is valid at the point's height.
B256 fixed_shape_value(const FixedShape& shape, SplitEqTable& eqw);

// Of the `clock_column` with the same arguments.
Result<B256> clock_value(const Source& clock, std::size_t endpoint,
                         std::span<const std::optional<RankClock>> rank_clocks, const SplitEqTable& eqw);

// Of the `lookup_bus_weight` of the bus.
Result<B256> lookup_weight_value(const BusChallenges& challenges, std::string_view bus_id,
                                 const SkipPointWeights& point);

}  // namespace zorvek
