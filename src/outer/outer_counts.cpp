#include "outer/outer_counts.h"

#include <algorithm>

#include "skip/skip_plan.h"

namespace zorvek {

OuterScalarCounts outer_scalar_counts(std::span<const TableShape> shapes, std::size_t largest_vars) {
  OuterScalarCounts counts{.masked = 2 * largest_vars};
  for (const TableShape& shape : shapes) {
    counts.masked += masked_scalar_count(shape);
    counts.wires += shape.unit_weight + shape.mul_nodes;
  }
  // The lane mix of narrow columns is a sum over the 256 Frobenius powers of one value: a chain of 255 squarings.
  if (std::ranges::any_of(shapes, &TableShape::has_narrow_columns)) counts.wires += 255;
  return counts;
}

}  // namespace zorvek
