/*
 * Computes the values of program-determined columns at a claim point as weighted sums over rows,
 * using nothing from the proof. Shapes reduce to repeated patterns, single rows or lists of
 * entries, and two further functions cover row index bits and rank labels. They share one vector
 * of row weights, whose length is the table height.
 */
#include "support/verifier/public_columns.h"

#include "base/bits.h"
#include "base/overloaded.h"

namespace zorvek::test::verifier {
namespace {

// The tower coordinates of g, which rank_label_value converts before use.
constexpr TowerB128 RANK_GENERATOR_COORDINATES{{0xc3a64356fb127046, 0xf90ac8aaf4e3ef21}};

// Weights are first added up per offset, so each value is multiplied only once. With 2 values,
// count 3 and origin 4, offset 0 collects eqw[4], eqw[6] and eqw[8]. The pattern has to end within
// eqw.
B256 pattern_value(std::span<const TowerB256> values, std::size_t count, std::size_t origin,
                   std::span<const B256> eqw) {
  Elements by_offset(values.size(), B256::zero());
  for (std::size_t j = 0; j < count; ++j) {
    for (std::size_t o = 0; o < values.size(); ++o) by_offset[o] += eqw[origin + j * values.size() + o];
  }
  B256 sum{};
  for (std::size_t o = 0; o < values.size(); ++o) sum += mul_with_shortcuts(values[o], by_offset[o]);
  return sum;
}

}  // namespace

B256 fixed_column_value(const FixedShape& shape, std::span<const B256> eqw) {
  const auto segment_value = [&](const Segment& s) { return pattern_value(s.values, s.count, s.origin, eqw); };
  return std::visit(
      Overloaded{
          [&](const FirstRowShape&) { return pattern_value(std::array{TowerB256::one()}, eqw.size() - 1, 0, eqw); },
          [&](const LastRowShape&) { return eqw[0]; },
          [&](const CustomShape& custom) {
            // Bit k of the row comes from the lowest bit of custom_bits[k], so bits 1, 0, 1 select
            // row 5.
            std::size_t row = 0;
            for (std::size_t k = 0; k < custom.custom_bits.size(); ++k) row += (custom.custom_bits[k] & 1) * pow2(k);
            return eqw[row];
          },
          [&](const PeriodicShape& periodic) {
            return pattern_value(periodic.values, eqw.size() / periodic.period, 0, eqw);
          },
          [&](const SparseShape& sparse) {
            B256 sum{};
            for (const auto& [row, value] : sparse.entries) sum += mul_with_shortcuts(value, eqw[row]);
            return sum;
          },
          [&](const DenseShape& dense) { return pattern_value(dense.values, 1, 0, eqw); }, segment_value,
          [&](const SegmentsShape& several) {
            B256 sum{};
            for (const Segment& segment : several.segments) sum += segment_value(segment);
            return sum;
          }},
      shape);
}

B256 row_index_value(std::size_t first_bit, std::size_t bit_count, std::span<const B256> eqw) {
  B256 value{};
  // Bits beyond the table height are zero in every row and are skipped. With 8 rows, first_bit 1
  // and bit_count 4, only row bits 1 and 2 count, and row 6 has the value 3.
  for (std::size_t i = 0; i < bit_count && first_bit + i < log2_exact(eqw.size()); ++i) {
    B256 bit{};
    for (std::size_t row = 0; row < eqw.size(); ++row) {
      if (((row >> (first_bit + i)) & 1) != 0) bit += eqw[row];
    }
    value += tower_basis_element<B128>(i) * bit;
  }
  return value;
}

B256 rank_label_value(const RankClock& clock, std::span<const B256> eqw) {
  const B128 g = from_tower(RANK_GENERATOR_COORDINATES);
  B128 label = pow(g, clock.start);
  B256 value{};
  // The label advances only on the rows visited, so the visits must come in order of rank; other
  // rows add nothing.
  clock.for_each_row([&](std::uint64_t row) {
    value += label * eqw[row];
    label *= g;
  });
  return value;
}

}  // namespace zorvek::test::verifier
