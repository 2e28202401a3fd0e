// The division of a table's terms for the skip round: on which cosets each is evaluated, and in which field.
//
// A polynomial of degree b in the sources is determined by its values on b cosets, and one that vanishes on the rows
// by those on cosets 1 ... b - 1; a linear constraint thus costs nothing. The terms of a constraint share its weight,
// so their sum is formed in the narrowest field that holds their factors, their coefficients relative to that weight
// and the coset's points, and the weight is applied once, to the sum. What fits no lane field is evaluated in B256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "field/b256.h"
#include "poly/product_terms.h"
#include "skip/skip_plan.h"
#include "skip/skip_round.h"
#include "skip/skip_round_evaluator.h"

namespace zorvek {

// A term without its equality factor.
struct SkipTerm {
  B256 coefficient;
  std::span<const SourceIndex> factors;
};

// weight * (the sum of the terms).
struct SkipTermGroup {
  B256 weight;
  std::vector<SkipTerm> terms;
};

// A coset, and where in a block's output the 2^k values on it are added.
struct CosetTarget {
  std::size_t coset;
  std::size_t offset;

  friend auto operator<=>(const CosetTarget&, const CosetTarget&) = default;
};

// What one evaluator does in a block: for each target, by rising coset, the groups (by index) that add to it.
using SkipTasks = std::map<CosetTarget, std::vector<std::size_t>>;

// After the regions of `skip_value_region`, a block's output has those of the terms without the equality factor. The
// region of degree b, 1 <= b <= m, holds cosets 0 ... b - 1.
inline SkipValueRegion plain_value_region(const SkipPlan& plan, std::size_t degree) {
  return {.start = skip_value_buffer_len(plan) + ((degree * (degree - 1) / 2) << plan.k), .size = degree << plan.k};
}

struct SkipWorkPlan {
  // Plans the terms of `lowered`, which must outlive the result, but for those that the kernels evaluate.
  SkipWorkPlan(const LoweredConstraints& lowered, const SkipPlan& skip_plan, std::span<const SkipKernel> kernels);

  SkipPlan plan;
  std::span<const LoweredSource> sources;

  // For each source, the bits of the field in which it is read: 1 for a source with the values 0 and 1 only, which is
  // kept as a `BlockMask`, or else 32, 64, 128 or 256.
  std::vector<std::uint16_t> source_widths;

  std::vector<SkipTermGroup> groups;

  // The tasks of every block, by the bits of their field: 8, 16, ... 256.
  std::map<std::size_t, SkipTasks> lane_tasks;

  // By block, the B256 tasks of terms that are zero in all other blocks, such as those of boundary constraints.
  std::map<std::size_t, SkipTasks> local_tasks;
};

}  // namespace zorvek
