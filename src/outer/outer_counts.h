// How many scalars the zero-knowledge layer commits to.
#pragma once

#include <cstddef>
#include <span>

#include "program/table_shape.h"

namespace zorvek {

// The lane mix of narrow columns is a sum over the 256 Frobenius powers of one value: a chain of 255 squarings.
inline constexpr std::size_t CHAIN_WIRES = 255;

// Each round of the evaluation batch publishes this many values.
inline constexpr std::size_t BATCH_DEGREE = 2;

struct OuterScalarCounts {
  std::size_t masked = 0;  // pad values: one for each value that the proof publishes
  std::size_t wires = 0;   // products that the outer statement checks
};

// `largest_vars` is the number of rounds of the evaluation batch.
OuterScalarCounts outer_scalar_counts(std::span<const TableShape> shapes, std::size_t largest_vars);

}  // namespace zorvek
