/*
 * Adds up over the tables the pad values and the products to commit to; the batch's two values a
 * round and the 255 chain wires are counted once, not per table.
 */
#include "outer/outer_counts.h"

#include <algorithm>

#include "skip/skip_plan.h"

namespace zorvek {

OuterScalarCounts outer_scalar_counts(std::span<const TableShape> shapes, std::size_t largest_vars) {
  OuterScalarCounts counts{.masked = BATCH_DEGREE * largest_vars};
  for (const TableShape& shape : shapes) {
    counts.masked += masked_scalar_count(shape);
    counts.wires += shape.unit_weight + shape.mul_nodes;
  }
  if (std::ranges::any_of(shapes, &TableShape::has_narrow_columns)) counts.wires += CHAIN_WIRES;
  return counts;
}

}  // namespace zorvek
