// The columns that the program alone determines, at a table's claim point. `eqw` holds the weight of every row there,
// and the value of a column f is the sum of eqw[row] f(row).
#pragma once

#include <cstddef>
#include <span>

#include "program/fixed_column.h"
#include "program/ordered_bus.h"
#include "support/verifier/polynomials.h"

namespace zorvek::test::verifier {

// The shape has passed its checks against the height.
B256 fixed_column_value(const FixedShape& shape, std::span<const B256> eqw);

// Bits [first_bit, first_bit + bit_count) of the row index, as a tower integer.
B256 row_index_value(std::size_t first_bit, std::size_t bit_count, std::span<const B256> eqw);

// g^rank on the rows that emit, and zero elsewhere.
B256 rank_label_value(const RankClock& clock, std::span<const B256> eqw);

}  // namespace zorvek::test::verifier
