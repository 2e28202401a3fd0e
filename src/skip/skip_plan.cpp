/*
 * Derives the skip plan of a table from its shape, and from that same plan the number of pad
 * values that its proof takes. It tries the small field B8 first, then B16, and otherwise returns
 * the empty plan, which means no skip.
 */
#include "skip/skip_plan.h"

#include <algorithm>

#include "base/bits.h"
#include "program/table_shape.h"

namespace zorvek {

SkipPlan SkipPlan::choose(const TableShape& shape) { return choose(shape.num_vars, shape.m, shape.needs_wide_lanes); }

SkipPlan SkipPlan::choose(std::size_t num_vars, std::size_t m, bool needs_wide_lanes) {
  const std::size_t min_vars = m > 4 ? 12 : 9;
  if (num_vars < min_vars || m == 0) return {};

  // The domain spans k + ceil(log2 m) dimensions of its lane field.
  const std::size_t narrow_k = std::min<std::size_t>(num_vars / 2, 6);
  // With 20 variables, m = 4 gives 6 + 2 = 8 dimensions, which just fit B8. With m = 5 the cosets
  // take 3 dimensions, 9 in all, and the table moves on to B16 with k = 7.
  if (!needs_wide_lanes && narrow_k + ceil_log2(m) <= 8) return {.k = narrow_k, .m = m, .lane = SkipLane::B8};
  const std::size_t wide_k = std::min(num_vars / 2, MAX_K);
  if (wide_k + ceil_log2(m) <= 16) return {.k = wide_k, .m = m, .lane = SkipLane::B16};
  return {};
}

std::size_t masked_scalar_count(const TableShape& shape) {
  const std::size_t zerocheck = SkipPlan::choose(shape).published_values(shape.num_vars, shape.m);

  const std::size_t helper_planes = shape.unit_count * shape.unit_factor;
  const std::size_t logup = shape.unit_count + helper_planes;

  const std::size_t masks = shape.mask_count * (shape.unit_count != 0 ? 2 : 1);
  const std::size_t mask_bits = shape.mask_count != 0 && shape.bit_planes ? 128 : 0;
  const std::size_t claimed_values = shape.num_columns + shape.claimed_count + masks + mask_bits + helper_planes;
  return zerocheck + logup + claimed_values;
}

}  // namespace zorvek
