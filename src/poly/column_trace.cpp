/*
 * Reads cells from borrowed column views and gathers such views into a trace whose columns all
 * have 2^num_vars rows. A single read checks its row, then dispatches on the cell type; a block
 * read checks its range and hands the raw bytes to `lift_block`.
 */
#include "poly/column_trace.h"

#include "base/check.h"
#include "field/lane.h"

namespace zorvek {

B128 ColumnBuffer::lifted(std::size_t row) const {
  ZORVEK_CHECK(row < rows, "row outside its column");
  return visit_cell_type(type, [&]<class F>(std::type_identity<F>) { return lift(load<F>(row)); });
}

void ColumnBuffer::lift_rows(std::size_t first_row, std::span<B128> out) const {
  // Testing first_row first keeps the subtraction from wrapping.
  ZORVEK_CHECK(first_row <= rows && out.size() <= rows - first_row, "row outside its column");
  lift_block(type, data + first_row * element_size(type), out);
}

std::uint64_t ColumnBuffer::tower_word(std::size_t row) const {
  ZORVEK_CHECK(row < rows, "row outside its column");
  return visit_cell_type(type, [&]<class F>(std::type_identity<F>) -> std::uint64_t {
    if constexpr (WordField<F>) return to_tower(load<F>(row));
    // Word types have returned above, so `Bit` and `B128` get here and `B128` fails.
    ZORVEK_CHECK(type == ColumnType::Bit, "a B128 cell is no word");
    return data[row] & 1;
  });
}

Result<ColumnTrace> ColumnTrace::empty(std::uint64_t num_vars) {
  if (num_vars >= pow2(32)) return fail(TraceError::InvalidParameters{"num_vars too large"});
  // 2^64 rows would not fit a 64-bit count.
  if (num_vars > 63) return fail(TraceError::InvalidParameters{"num_rows overflow"});
  return ColumnTrace(num_vars);
}

Result<void> ColumnTrace::push_column(const ColumnBuffer& column) {
  if (column.rows != num_rows()) return fail(TraceError::ColumnLengthMismatch{num_rows(), column.rows});
  columns_.push_back(column);
  return {};
}

}  // namespace zorvek
