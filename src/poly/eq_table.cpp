/*
 * Builds tables of equality weights by repeated doubling, evaluates single weights directly, and
 * halves or sums over tables pair by pair. The serial and parallel builders share one routine and
 * differ only in how they run a range. Arithmetic is in characteristic 2, so addition is also
 * subtraction and equal terms cancel. Bit 0 of a row index belongs to the first coordinate, and
 * folding pairs the entries 2i and 2i + 1 to bind that same variable.
 */
#include "poly/eq_table.h"

#include <vector>

#include "base/bits.h"
#include "base/check.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t DOUBLING_GRAIN = 4096;
constexpr std::size_t FOLD_GRAIN = 1024;

// Each coordinate r doubles the table in place: entry x becomes the entries x and size + x, times 1 + r and times r.
// `for_range(size, step)` runs step(begin, end) over [0, size).
EqTable build_by_doubling(std::span<const B256> point, const B256& scale, auto&& for_range) {
  ZORVEK_CHECK(point.size() < 58, "capacity overflow");
  EqTable table(pow2(point.size()));
  table[0] = scale;
  for (std::size_t j = 0; j < point.size(); ++j) {
    const B256Multiplier r(point[j]);
    B256* const lower = table.data();
    B256* const upper = lower + pow2(j);
    for_range(pow2(j), [=](std::size_t begin, std::size_t end) {
      for (std::size_t x = begin; x < end; ++x) {
        // The upper entry must come first, because it needs the old lower one. Adding it back
        // gives lower * (1 + r) without a second product: a one-coordinate point with scale s
        // yields s(1 + r), s r.
        upper[x] = r * lower[x];
        lower[x] += upper[x];
      }
    });
  }
  return table;
}

}  // namespace

EqTable eq_table(std::span<const B256> point, const B256& scale) {
  return build_by_doubling(point, scale, [](std::size_t size, auto&& step) { step(0, size); });
}

EqTable eq_table_parallel(std::span<const B256> point, const B256& scale) {
  return build_by_doubling(point, scale,
                           [](std::size_t size, auto&& step) { parallel_for(size, DOUBLING_GRAIN, step); });
}

B256 eq_at_row(std::span<const B256> point, std::size_t row) {
  B256 weight = B256::one();
  for (const B256& r : point) {
    // For row 2 and two coordinates the weight is (1 + r_0) r_1.
    weight *= (row & 1) != 0 ? r : r + B256::one();
    row >>= 1;
  }
  return weight;
}

B256 eq_at_point(std::span<const B256> a, std::span<const B256> b) {
  ZORVEK_CHECK(a.size() == b.size(), "points of different dimensions");
  B256 weight = B256::one();
  // a b + (1 + a)(1 + b) is 1 + a + b, since the two products a b cancel.
  for (std::size_t j = 0; j < a.size(); ++j) weight *= B256::one() + a[j] + b[j];
  return weight;
}

void fold_table_in_place(Buffer<B256>& table, const B256& r) {
  if (table.size() < 2) return;
  const B256Multiplier times_r(r);
  const auto fold_rows = [v = table.data(), times_r](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) v[i] = v[2 * i] + times_r * (v[2 * i] + v[2 * i + 1]);
  };
  // The outputs [s, 2s) read the inputs [2s, 4s), which no earlier step has overwritten.
  const std::size_t half = table.size() / 2;
  // Entry 0 overwrites one of its own inputs, so it runs alone before the doubling ranges. With 8
  // entries, output 0 is followed by output 1 from inputs 2 and 3, then outputs 2 and 3 from
  // inputs 4 to 7.
  fold_rows(0, 1);
  for (std::size_t s = 1; s < half; s *= 2) {
    parallel_for(s, FOLD_GRAIN, [&](std::size_t begin, std::size_t end) { fold_rows(s + begin, s + end); });
  }
  table.resize(half);
}

std::array<B256, 2> product_round_sums(std::span<const B256> a, std::span<const B256> b) {
  ZORVEK_CHECK(a.size() == b.size(), "tables of different lengths");
  return parallel_sum(a.size() / 2, FOLD_GRAIN, [&](std::size_t begin, std::size_t end) {
    B256Accumulator at_one;
    B256Accumulator leading;
    for (std::size_t i = begin; i < end; ++i) {
      at_one.add_product(a[2 * i + 1], b[2 * i + 1]);
      // A pair is the line a_0 + X (a_0 + a_1), so the product of the two slopes is the
      // coefficient of X^2.
      leading.add_product(a[2 * i] + a[2 * i + 1], b[2 * i] + b[2 * i + 1]);
    }
    return std::array{at_one.reduce(), leading.reduce()};
  });
}

std::array<TowerB256, 256> packed_eq_table(ColumnType type, std::span<const TowerB256> point) {
  const std::size_t bits = column_type_bits(type);
  ZORVEK_CHECK(point.size() >= packed_eq_coordinates(type), "too few coordinates for a packed equality table");
  const EqTable cell_weights = eq_table(from_tower(point.first(packed_eq_coordinates(type))));

  std::array<B256, 256> weights;
  // With 8-bit cells, bit 19 is bit 3 of cell 2; the 32 cells take 5 coordinates.
  for (std::size_t j = 0; j < 256; ++j) weights[j] = cell_weights[j / bits] * tower_basis_element<B128>(j % bits);
  std::array<TowerB256, 256> table;
  to_tower(weights, table);
  return table;
}

}  // namespace zorvek
