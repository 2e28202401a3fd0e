// Several narrow columns in one lane word: the sum over the columns of cell times a tower basis element.
#pragma once

#include <cstddef>
#include <span>

#include "poly/column_trace.h"

namespace zorvek {

// A column whose cells are multiplied by the tower basis element `bit`. At a multiple of the cell's width, that puts
// the cell into the tower coordinates from `bit` on.
struct PlacedColumn {
  ColumnBuffer column;
  std::size_t bit = 0;
};

// In both, Lane is B32, B64 or B128, the rows lie inside the columns, and cells and bits inside the lane.

// out[i] = cell first_row + i, embedded into the lane field.
template <class Lane>
void embed_rows(const ColumnBuffer& column, std::size_t first_row, std::span<Lane> out);

// out[i] = the packed word of row first_row + i.
template <class Lane>
void pack_rows(std::span<const PlacedColumn> entries, std::size_t first_row, std::span<Lane> out);

}  // namespace zorvek
