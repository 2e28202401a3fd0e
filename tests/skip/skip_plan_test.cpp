/*
 * Pins two results computed from a TableShape, the chosen SkipPlan and the count of masked
 * scalars, each against a table of cases.
 */
#include "skip/skip_plan.h"

#include <gtest/gtest.h>

#include "program/table_shape.h"

namespace zorvek {
namespace {

// {} is a plan that skips nothing. At 12 variables, m = 4 gives 4 * 64 = 256 points, which B8 just
// holds; m = 5 gives 320 and moves to B16.
TEST(SkipPlan, ChoosesByHeightDegreeAndLanes) {
  constexpr SkipLane NARROW = SkipLane::B8;
  constexpr SkipLane WIDE = SkipLane::B16;
  const struct {
    TableShape shape;
    SkipPlan plan;
  } cases[] = {
      {{.num_vars = 8, .m = 4}, {}},
      {{.num_vars = 9, .m = 4}, {4, 4, NARROW}},
      {{.num_vars = 9, .m = 1}, {4, 1, NARROW}},
      {{.num_vars = 11, .m = 3}, {5, 3, NARROW}},
      {{.num_vars = 11, .m = 5}, {}},
      {{.num_vars = 12, .m = 0}, {}},
      {{.num_vars = 12, .m = 4}, {6, 4, NARROW}},  // all of B8
      {{.num_vars = 12, .m = 5}, {6, 5, WIDE}},
      {{.num_vars = 20, .m = 3}, {6, 3, NARROW}},
      {{.num_vars = 20, .m = 15}, {7, 15, WIDE}},
      {{.num_vars = 20, .m = 513}, {}},
      {{.num_vars = 9, .m = 2, .needs_wide_lanes = true}, {4, 2, WIDE}},
      {{.num_vars = 20, .m = 3, .needs_wide_lanes = true}, {7, 3, WIDE}},
  };
  for (const auto& [shape, plan] : cases) {
    EXPECT_EQ(SkipPlan::choose(shape), plan) << "n " << shape.num_vars << ", m " << shape.m;
  }
}

// Four variables are too few to skip, so 4 rounds of m = 3 give the 12. Ten variables skip k = 5:
// that round gives 3 * 32 - 1 = 95, and the 5 rounds left give 15.
TEST(SkipPlan, CountsMaskedScalars) {
  const struct {
    TableShape shape;
    std::size_t count;
  } cases[] = {
      {{.num_vars = 4, .num_columns = 3, .m = 3, .claimed_count = 2}, 12 + 3 + 2},
      {{.num_vars = 4, .num_columns = 3, .m = 3, .bit_planes = true}, 12 + 3},
      {{.num_vars = 4, .num_columns = 3, .m = 3, .mask_count = 1}, 12 + 3 + 1},
      {{.num_vars = 4, .num_columns = 3, .m = 3, .unit_count = 2, .mask_count = 1}, 12 + 3 + 2 + 2 + 8},
      {{.num_vars = 10, .num_columns = 48, .m = 3, .mask_count = 1, .bit_planes = true}, 95 + 15 + 48 + 1 + 128},
  };
  for (const auto& [shape, count] : cases) EXPECT_EQ(masked_scalar_count(shape), count);
}

}  // namespace
}  // namespace zorvek
