/*
 * Evaluates at one point the columns that are given by a rule or a list of cells: the value is the
 * sum over the rows of the cell times the weight of the row. Repeated patterns, row bits and long
 * runs of ranks avoid a walk over all rows by grouping the weights by offset, by bit or by residue
 * class. `fixed_shape_value` picks the sum by the kind of shape, `clock_value` by the kind of key,
 * and `lookup_weight_value` handles the weights of a lookup bus.
 */
#include "outer/point/public_columns.h"

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/bits.h"
#include "base/overloaded.h"
#include "claims/logup/clock_columns.h"

namespace zorvek {
namespace {

// Each offset of the pattern has one weight that covers all its repeats, so the number of products
// is the pattern's length, whatever `count` is.
B256 pattern_value(std::span<const TowerB256> values, std::uint64_t origin, std::uint64_t count, SplitEqTable& eqw) {
  const std::span<const B256> weights = eqw.offset_weights(origin, values.size(), count);
  B256 sum = B256::zero();
  for (std::size_t o = 0; o < values.size(); ++o) sum += mul_with_shortcuts(values[o], weights[o]);
  return sum;
}

B256 segments_value(std::span<const Segment> segments, SplitEqTable& eqw) {
  B256 sum = B256::zero();
  for (const Segment& segment : segments) sum += pattern_value(segment.values, segment.origin, segment.count, eqw);
  return sum;
}

B256 cell_value(std::uint64_t row, const TowerB256& cell, const SplitEqTable& eqw) {
  return cell.is_zero() ? B256::zero() : mul_with_shortcuts(cell, eqw.value(row));
}

// Of the column that holds one bit of the row index.
B256 row_bit_value(std::size_t bit, const SkipPointWeights& point) {
  // Above the block a row's weight is a product over the coordinates. Summed over the rows with
  // this bit set, the other coordinates give one and the block gives `sum`. With 6 block
  // variables, bit 7 reads coordinate 1.
  if (bit >= point.block_vars()) return point.sum * point.coordinates[bit - point.block_vars()];
  B256 sum = B256::zero();
  for (std::size_t row = 0; row < point.weights.size(); ++row) {
    if (((row >> bit) & 1) != 0) sum += point.weights[row];
  }
  return sum;
}

// Bit i of the chosen bytes counts as basis element i, from the first of these bytes. With 20
// variables, byte 2 has bits 16 to 19 only, and byte 3 starts past the end and gives zero. The
// saturation keeps a huge byte number from wrapping back into range.
B256 row_index_value(std::uint64_t first_byte, std::uint64_t byte_count, const SkipPointWeights& point) {
  const std::size_t first_bit = saturating_mul(first_byte, 8);
  const std::size_t end_bit = std::min(saturating_add(first_bit, saturating_mul(byte_count, 8)), point.num_vars());
  B256 sum = B256::zero();
  for (std::size_t bit = first_bit; bit < end_bit; ++bit) {
    sum += TOWER_TO_POLYNOMIAL[bit - first_bit] * row_bit_value(bit, point);
  }
  return sum;
}

// Emission i of repeat j has the label g^(first_rank + t j + i), with t emissions a repeat.
B256 rank_segment_value(const RankSegment& segment, std::uint64_t first_rank, const SplitEqTable& eqw) {
  const B128 g = from_tower(RANK_GENERATOR);
  B128 label = pow(g, first_rank);
  MixedAccumulator sum;
  // For few repeats, one product per emission; the label steps by g in the order of `ones`, repeat
  // after repeat.
  if (eqw.is_short(segment.count)) {
    for (std::uint64_t j = 0; j < segment.count; ++j) {
      for (const std::uint64_t offset : segment.ones) {
        sum.add_product(label, eqw.value(segment.origin + j * segment.stride + offset));
        label *= g;
      }
    }
    return sum.reduce();
  }

  // The classes weigh row x by g^(t (x div stride)), and x div stride exceeds j by e = (origin + offset) div stride.
  const B128 repeat = pow(g, segment.ones.size());
  // Dividing by `repeat` once for each unit of e takes out the excess power that the classes
  // carry.
  const B128 repeat_inverse = inverse(repeat);
  const std::uint64_t end = segment.origin + segment.count * segment.stride;
  // Adding the sums up to `end` and up to `origin` cancels the rows before the segment, as
  // addition is also subtraction here. That leaves the `count` rows of each class, provided that
  // the offsets are below the stride.
  const std::vector<B256> to_end = residue_class_sums(eqw.point(), end, segment.stride, repeat);
  const std::vector<B256> to_origin = residue_class_sums(eqw.point(), segment.origin, segment.stride, repeat);
  label *= pow(repeat_inverse, segment.origin / segment.stride);
  for (const std::uint64_t offset : segment.ones) {
    // For origin 13 and stride 5, offset 1 is row 14, with e = 2 and remainder 4. Offset 4 is row
    // 17, with e = 3 and remainder 2, so it needs one more division than the origin alone.
    const bool wraps = segment.origin % segment.stride + offset >= segment.stride;
    const std::uint64_t remainder = (segment.origin + offset) % segment.stride;
    sum.add_product(wraps ? label * repeat_inverse : label, to_end[remainder] + to_origin[remainder]);
    label *= g;
  }
  return sum.reduce();
}

B256 rank_label_value(const RankClock& clock, const SplitEqTable& eqw) {
  B256 sum = B256::zero();
  std::uint64_t rank = clock.start;
  for (const RankSegment& segment : *clock.rows) {
    // No emissions means no ranks used, so the skip leaves the later labels alone. Ranks run on
    // across segments: after 4 repeats of 3 emissions the next segment starts 12 higher.
    if (segment.ones.empty()) continue;
    sum += rank_segment_value(segment, rank, eqw);
    rank += segment.count * segment.ones.size();
  }
  return sum;
}

}  // namespace

B256 fixed_shape_value(const FixedShape& shape, SplitEqTable& eqw) {
  // The total weight plus that of the last row is the weight of all rows but the last, in
  // characteristic 2.
  const Overloaded value_of{[&](const FirstRowShape&) { return eqw.point().sum + eqw.value(eqw.num_rows() - 1); },
                            [&](const LastRowShape&) { return eqw.value(0); },
                            [&](const CustomShape& custom) {
                              // Entry k gives bit k of the one row that counts, by its lowest bit:
                              // 1, 0, 1 selects row 5.
                              std::uint64_t row = 0;
                              for (std::size_t k = 0; k < custom.custom_bits.size(); ++k)
                                row += (custom.custom_bits[k] & 1U) * pow2(k);
                              return eqw.value(row);
                            },
                            [&](const PeriodicShape& periodic) {
                              // Rounded up so that a period longer than the table still counts
                              // once: 4 rows with period 8 give 1, not 0.
                              return pattern_value(periodic.values, 0, div_ceil(eqw.num_rows(), periodic.period), eqw);
                            },
                            [&](const SparseShape& sparse) {
                              B256 sum = B256::zero();
                              for (const SparseEntry& entry : sparse.entries)
                                sum += cell_value(entry.row, entry.value, eqw);
                              return sum;
                            },
                            [&](const DenseShape& dense) {
                              B256 sum = B256::zero();
                              for (std::size_t row = 0; row < dense.values.size(); ++row)
                                sum += cell_value(row, dense.values[row], eqw);
                              return sum;
                            },
                            [&](const CadenceShape& cadence) { return segments_value({&cadence, 1}, eqw); },
                            [&](const SegmentsShape& list) { return segments_value(list.segments, eqw); }};
  return std::visit(value_of, shape);
}

Result<B256> clock_value(const Source& clock, std::size_t endpoint,
                         std::span<const std::optional<RankClock>> rank_clocks, const SplitEqTable& eqw) {
  if (const auto* bytes = std::get_if<RowIndexLeBytesKey>(&clock.key)) {
    return row_index_value(0, bytes->byte_count, eqw.point());
  }
  if (const auto* byte = std::get_if<RowIndexByteKey>(&clock.key)) {
    return row_index_value(byte->byte_index, 1, eqw.point());
  }
  // An endpoint past the end of the list is treated like one without a clock, and both end in an
  // error.
  const std::optional<RankClock> ranks = endpoint < rank_clocks.size() ? rank_clocks[endpoint] : std::nullopt;
  if (!ranks) return protocol_error("emit_rank", "ordered bus spec has no rank clock");
  // The ranks are laid out for a table of 2^num_vars rows, so a point of another length would
  // weigh the wrong rows.
  if (ranks->num_vars != eqw.point().num_vars()) {
    return protocol_error("emit_rank", "evaluation point length differs from the table's num_vars");
  }
  return rank_label_value(*ranks, eqw);
}

Result<B256> lookup_weight_value(const BusChallenges& challenges, std::string_view bus_id,
                                 const SkipPointWeights& point) {
  const LookupWeight weight = ZORVEK_TRY(lookup_bus_weight(challenges, bus_id, point.num_vars()));
  // The column is a scaled eq table, so its value is the scale times eq between the two points.
  return weight.scale * ZORVEK_TRY(eq_skip_point_weights(point, weight.point));
}

}  // namespace zorvek
