// Equality tables. For a point r in F^n, eq(r, x) = prod_j (r_j x_j + (1 + r_j)(1 + x_j)) is the weight of
// row x in the multilinear value of a column at r. Bit j of x goes with r_j.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "base/buffer.h"
#include "field/b256.h"
#include "field/column_type.h"
#include "field/tower.h"

namespace zorvek {

using EqTable = Buffer<B256>;

// scale * eq(point, x) for every row x, on the calling thread.
EqTable eq_table(std::span<const B256> point, const B256& scale = B256::one());

// The same table, with the large doubling steps spread over the workers.
EqTable eq_table_parallel(std::span<const B256> point, const B256& scale = B256::one());

// eq(point, row).
B256 eq_at_row(std::span<const B256> point, std::size_t row);

// eq(a, b) = prod_j (1 + a_j + b_j), for two points of one length.
B256 eq_at_point(std::span<const B256> a, std::span<const B256> b);

// Binds the lowest variable of a table of 2^k values to r: entry i becomes v[2i] + r (v[2i] + v[2i + 1]). The table
// halves, unless it has fewer than two entries.
void fold_table_in_place(Buffer<B256>& table, const B256& r);

// Of sum_x a(X, x) b(X, x), X being the lowest variable of two tables of one even length: its value at X = 1, and the
// coefficient of X^2. Runs in parallel.
std::array<B256, 2> product_round_sums(std::span<const B256> a, std::span<const B256> b);

// The weights of the 256 bits of a group of packed cells of b bits each: entry c b + o is eq(point, c) times the tower
// basis element o. Only the first log2(256 / b) coordinates count.
std::array<TowerB256, 256> packed_eq_table(ColumnType type, std::span<const TowerB256> point);

}  // namespace zorvek
