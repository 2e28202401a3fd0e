/*
 * Checks closed evaluations of public columns at a random point against the sum over all rows of
 * row weight times cell. The fixture draws the point, with or without a skip block, and
 * sum_over_rows gives the reference value. The tests spell out the cells of each kind of column:
 * residue classes, fixed shapes, clocks, rank labels and lookup weights.
 */
#include "outer/point/public_columns.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "claims/logup/clock_columns.h"
#include "poly/eq_table.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

constexpr std::size_t NUM_VARS = 10;
// 1024, which the bounds, origins and row numbers below are chosen around.
constexpr std::size_t ROWS = pow2(NUM_VARS);

// The parameter is the number of variables in the skip block.
class PublicColumns : public testing::TestWithParam<std::size_t> {
 protected:
  SkipPointWeights random_point() {
    const std::size_t k = GetParam();
    const SkipPlan plan = k == 0 ? SkipPlan{} : SkipPlan{k, 2, SkipLane::B8};
    // One coordinate stands for the whole skip block of k variables, so k = 4 leaves 7 coordinates
    // and k = 6 leaves 5.
    return skip_point_weights(plan, random.vector<B256>(k == 0 ? NUM_VARS : NUM_VARS - k + 1)).value();
  }

  B256 sum_over_rows(const std::function<B256(std::size_t)>& cell) const {
    B256 sum = B256::zero();
    for (std::size_t row = 0; row < ROWS; ++row) sum += point.row_weight(row) * cell(row);
    return sum;
  }

  Segment segment(std::size_t origin, std::size_t stride, std::size_t count) {
    // A pattern of `stride` random values, repeated `count` times from row `origin` on.
    return {random.vector<TowerB256>(stride), stride, count, origin};
  }

  void expect_clock(const Source& clock, const RankClocks& ranks = {}) const {
    const Buffer<B128> column = clock_column(clock, 0, ranks, NUM_VARS).value();
    EXPECT_EQ(clock_value(clock, 0, ranks, eqw).value(), sum_over_rows([&](std::size_t x) { return B256(column[x]); }));
  }

  // These three are initialized in the order of their declaration: the point is drawn from random,
  // and eqw is built from the point.
  Random random{7};
  SkipPointWeights point = random_point();
  SplitEqTable eqw{point};
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSkip, PublicColumns, testing::Values(0, 4, 6));

TEST_P(PublicColumns, ResidueClassSumsEqualTheSumsOverRows) {
  for (const std::uint64_t modulus : {1, 4, 25, 100, 1500}) {
    for (const std::uint64_t bound : {0, 1, 64, 333, 1023, 1024, 5000}) {
      for (const std::optional<B128> power : {std::optional<B128>(), std::optional(random.b128())}) {
        std::vector<B256> expected(modulus, B256::zero());
        for (std::size_t x = 0; x < std::min(bound, ROWS); ++x) {
          // With modulus 25, row 64 adds its weight times power^2 to class 14. Without a power the
          // factor is one. Bound 5000 stops at the last row, and with modulus 1500 the classes
          // from 1024 on stay zero.
          expected[x % modulus] += eqw.value(x) * pow(power.value_or(B128::one()), x / modulus);
        }
        ASSERT_TRUE(residue_class_sums(point, bound, modulus, power) == expected) << modulus << " " << bound;
      }
    }
  }
}

TEST_P(PublicColumns, FixedShapesEqualTheirColumns) {
  const auto indicator = [](bool set) { return set ? TowerB256::one() : TowerB256::zero(); };
  const auto expect = [&](const FixedShape& shape, const std::function<TowerB256(std::size_t)>& cell) {
    EXPECT_EQ(fixed_shape_value(shape, eqw), sum_over_rows([&](std::size_t x) { return from_tower(cell(x)); }))
        << "shape " << shape.index();
  };
  // Going by the cells, FirstRowShape is one on every row but the last, and LastRowShape on row 0
  // alone.
  expect(FirstRowShape{}, [&](std::size_t x) { return indicator(x != ROWS - 1); });
  expect(LastRowShape{}, [&](std::size_t x) { return indicator(x == 0); });
  // Only the lowest bit of each entry counts, least significant position first: 1, 2, 3 give bits
  // 1, 0, 1, and the final 1 is bit 9, so the row is 1 + 4 + 512 = 517.
  expect(CustomShape{{1, 2, 3, 0, 0, 0, 0, 0, 0, 1}}, [&](std::size_t x) { return indicator(x == 517); });

  const std::vector<TowerB256> v = random.vector<TowerB256>(ROWS);
  expect(DenseShape{v}, [&](std::size_t x) { return v[x]; });
  // The entries are out of row order on purpose of the comparison: the value must not depend on
  // their order.
  expect(SparseShape{{{1023, v[1023]}, {6, v[6]}}},
         [&](std::size_t x) { return x == 6 || x == 1023 ? v[x] : TowerB256{}; });
  for (const std::size_t period : {1, 4, 1024}) {
    const auto values = std::span(v).first(period);
    expect(PeriodicShape{{values.begin(), values.end()}, period}, [&](std::size_t x) { return v[x % period]; });
  }

  // Short and long ones, which are summed in different ways; the cadences then meet the same patterns again.
  const std::vector<Segment> segments{segment(3, 1, 70), segment(73, 25, 2), segment(130, 7, 100), segment(830, 2, 0),
                                      segment(830, 2, 97)};
  const auto cell_of = [](std::span<const Segment> list) {
    return [list](std::size_t x) {
      for (const Segment& s : list) {
        // The segment at 73 covers rows 73 to 122, and rows 123 to 129 belong to none and read as
        // zero. The segment with count 0 matches no row, so row 830 falls to the one after it.
        if (x >= s.origin && x < s.origin + s.stride * s.count) return s.values[(x - s.origin) % s.stride];
      }
      return TowerB256::zero();
    };
  };
  expect(SegmentsShape{segments}, cell_of(segments));
  for (const Segment& s : segments) {
    const Segment cadence = segment(s.origin, s.stride, s.count);
    // The span refers to the local cadence, which outlives the call.
    expect(cadence, cell_of({&cadence, 1}));
  }
}

TEST_P(PublicColumns, RowIndexClocksEqualTheirColumns) {
  for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, pow2(61)}) {
    expect_clock({RowIndexLeBytesKey{n}});
    expect_clock({RowIndexByteKey{n}});
  }
}

// A long segment that starts late at a low rank needs a negative power of the generator.
TEST_P(PublicColumns, RankLabelsEqualTheirColumns) {
  // No segments at all, then every row, then rows 503 to 1002, and last three segments of which
  // the middle one has no ones.
  const std::vector<RowSet> row_sets{{},
                                     {{.ones = {0}, .stride = 1, .count = ROWS}},
                                     {{.ones = {0, 2, 4}, .stride = 5, .count = 100, .origin = 503}},
                                     {{.ones = {1, 90}, .stride = 100, .count = 1},
                                      {.stride = 2, .count = 100, .origin = 100},
                                      {.ones = {1, 6}, .stride = 7, .count = 90, .origin = 300}}};
  for (const RowSet& rows : row_sets) {
    // The late start leaves room for 2000 ranks below RANK_ORDER, more than the 1024 rows can use.
    for (const std::uint64_t start : {std::uint64_t{0}, RANK_ORDER - 2000}) {
      expect_clock({EmitRankKey{}}, {RankClock{std::make_shared<RowSet>(rows), start, NUM_VARS}});
    }
  }
  // Without a rank clock for the table there is no value, and neither is there one when the clock
  // is for 9 variables and the point for 10.
  EXPECT_FALSE(clock_value({EmitRankKey{}}, 0, {}, eqw));
  EXPECT_FALSE(
      clock_value({EmitRankKey{}}, 0, RankClocks{RankClock{std::make_shared<RowSet>(), 0, NUM_VARS - 1}}, eqw));
}

TEST_P(PublicColumns, LookupWeightsAreThoseOfTheTallestTable) {
  BusChallenges challenges{};
  // Two coordinates more than this table has. Its rows are the first 1024 of 4096, so eq_at_row
  // sees zeros in the two highest bits of x.
  challenges.lookup_points["bus"] = random.vector<TowerB256>(NUM_VARS + 2);
  const std::vector<B256> r_bus = from_tower(challenges.lookup_points["bus"]);
  EXPECT_EQ(lookup_weight_value(challenges, "bus", point).value(),
            sum_over_rows([&](std::size_t x) { return eq_at_row(r_bus, x); }));
}

}  // namespace
}  // namespace zorvek::test
