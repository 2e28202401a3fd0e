// Clocks are the key elements that depend on the row alone, so that a verifier can evaluate them itself: bytes of the
// row index, read as tower coordinates, and the rank label g^k on the row that makes emission k of its bus side.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "base/error.h"
#include "field/b128.h"
#include "field/tower.h"
#include "program/bus.h"
#include "program/ordered_bus.h"

namespace zorvek {

// g, of order RANK_ORDER.
inline constexpr TowerB128 RANK_GENERATOR{{0xc3a64356fb127046, 0xf90ac8aaf4e3ef21}};

// The values of a clock source of the table's endpoint number `endpoint`. A row that does not emit has the label 0.
Result<Buffer<B128>> clock_column(const Source& clock, std::size_t endpoint,
                                  std::span<const std::optional<RankClock>> rank_clocks, std::size_t num_vars);

}  // namespace zorvek
