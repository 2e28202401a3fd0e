/*
 * Runs fixed column shapes through validation and compares the outcome with the expected error
 * text. Each shape is tried with a known height and again without one, since some rules can be
 * judged only once the height is known. A second test checks how a list of pins is walked and
 * which error wins.
 */
#include "program/fixed_column.h"

#include "fixtures.h"

namespace zorvek::test {
namespace {

TEST(FixedColumn, ShapeRulesOnABitColumnOfSixteenRows) {
  const auto two = integers({1, 0});
  const auto four = integers({1, 0, 0, 1});
  // The single set bit lies above the low 128, so a check that looked only at the low half would
  // take the value for 0.
  const std::vector<TowerB256> high_bit{TowerB256::unit(128)};
  struct Case {
    FixedShape shape;
    std::string_view expected;
    bool needs_height = false;
  };
  // A cadence lists values, stride, repeats and origin: 4 * 2 + 8 ends exactly at row 16, while
  // origin 9 ends at 17. Overflow is an error even without a height, as with 4 * 2^62 = 2^64.
  // Where a shape breaks two rules, the text shows which comes first: the repeated row 3 hides the
  // value 2, and the 99 repeats of a bad value report the value, not the height.
  const std::vector<Case> cases{
      {CustomShape{{1, 0, 1, 0}}, ACCEPTED},
      {CustomShape{{1, 0, 1}}, "Custom point bit width != num_vars", true},
      {PeriodicShape{std::vector<TowerB256>(16), 16}, ACCEPTED},
      {PeriodicShape{two, 0}, "Periodic period must be a power of two"},
      {PeriodicShape{two, 4}, "Periodic values length != period"},
      {PeriodicShape{std::vector<TowerB256>(32), 32}, "Periodic period exceeds trace height", true},
      {PeriodicShape{high_bit, 1}, "Bit fixed column value not in {0,1}"},
      {sparse({{15, 1}, {0, 0}}), ACCEPTED},
      {sparse({{16, 1}}), "Sparse row index exceeds trace height", true},
      {sparse({{U64_MAX, 1}}), "Sparse row index exceeds trace height", true},
      {sparse({{3, 2}, {1, 1}, {3, 1}}), "duplicate Sparse row"},
      {sparse({{3, 2}}), "Bit fixed column value not in {0,1}"},
      {DenseShape{std::vector<TowerB256>(16)}, ACCEPTED},
      {DenseShape{four}, "Dense values length != trace height", true},
      {DenseShape{std::vector(16, high_bit[0])}, "Bit fixed column value not in {0,1}"},
      {CadenceShape{four, 4, 2, 8}, ACCEPTED},
      {CadenceShape{four, 4, 0, 16}, ACCEPTED},
      {CadenceShape{four, 4, 2, 9}, "Cadence active range exceeds trace height", true},
      {CadenceShape{{}, 0, 1, 0}, "Cadence stride must be non-zero"},
      {CadenceShape{four, 2, 1, 0}, "Cadence values length != stride"},
      {CadenceShape{four, 4, pow2(62), 0}, "Cadence active range overflows"},
      {CadenceShape{four, 4, 1, U64_MAX - 3}, "Cadence active range overflows"},
      {CadenceShape{high_bit, 1, 1, 0}, "Bit fixed column value not in {0,1}"},
      {SegmentsShape{{{two, 2, 2, 0}, {four, 4, 3, 4}}}, ACCEPTED},
      {SegmentsShape{{{two, 2, 2, 0}, {four, 4, 3, 5}}}, "Segments active range exceeds trace height", true},
      {SegmentsShape{{{two, 2, 2, 0}, {four, 4, 3, 3}}}, "Segments must be sorted by origin and disjoint"},
      {SegmentsShape{}, "Segments list is empty"},
      {SegmentsShape{{{{}, 0, 0, 0}}}, "Segments stride must be non-zero"},
      {SegmentsShape{{{two, 1, 0, 0}}}, "Segments count must be non-zero"},
      {SegmentsShape{{{two, 1, 1, 0}}}, "Segments values length != stride"},
      {SegmentsShape{{{two, 2, pow2(63), 0}}}, "Segments active range overflows"},
      {SegmentsShape{{{high_bit, 1, 99, 0}}}, "Bit fixed column value not in {0,1}"},
  };
  for (const auto& [shape, expected, needs_height] : cases) {
    EXPECT_TRUE(ends_in(validate_fixed_column(shape, ColumnType::Bit, 4), expected));
    // Without a height, a shape whose only fault concerns the height must pass, and the others
    // must fail with the same text as before.
    EXPECT_TRUE(ends_in(validate_fixed_column(shape, ColumnType::Bit, {}), needs_height ? ACCEPTED : expected));
  }
}

TEST(FixedColumn, AListIsCheckedPinByPin) {
  const std::vector layout{ColumnType::Bit, ColumnType::B8};
  const auto check = [&](const std::vector<FixedColumn>& pins) { return validate_fixed_columns(pins, layout, 2); };
  // The value 2 fits the B8 column but not the Bit column, so the same shape serves as a good pin
  // and a bad one.
  const auto two_at_zero = sparse({{0, 2}});
  EXPECT_TRUE(ends_in(check({{two_at_zero, 1}, {FirstRowShape{}, 0}}), ACCEPTED));
  EXPECT_TRUE(ends_in(check({{SegmentsShape{}, 2}}), "(fixed_column): col_idx out of range"));
  EXPECT_TRUE(ends_in(check({{LastRowShape{}, 0}, {two_at_zero, 0}}), "value not in {0,1}"));
  // Each pin is checked completely before the next. The repeated pin is reported although a later
  // pin holds a bad value, whereas above the bad value of a single pin came before its
  // duplication.
  EXPECT_TRUE(ends_in(check({{LastRowShape{}, 1}, {LastRowShape{}, 1}, {two_at_zero, 0}}), "duplicate pin"));
}

}  // namespace
}  // namespace zorvek::test
