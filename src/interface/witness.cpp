/*
 * Turns the host's column records into typed traces after checking each record.
 * borrow_chiplet_traces calls borrow_trace for each chiplet, which calls borrow_column for each
 * column, and the first refusal ends the whole call. The traces point into the host's memory, so
 * that memory must outlive them.
 */
#include "interface/witness.h"

#include <bit>
#include <cstddef>

#include "base/check.h"
#include "base/text.h"

namespace zorvek {
namespace {

static_assert(sizeof(WitnessColumn) == 24 && sizeof(ChipletWitness) == 24);

CallResult<ColumnBuffer> borrow_column(const WitnessColumn& column, std::size_t index, std::uint64_t num_rows) {
  if (column.data == nullptr) {
    return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, fill("column {}: data pointer is null", index));
  }
  if (column.num_rows != num_rows) {
    return refuse(ZORVEK_STATUS_ROW_COUNT_MISMATCH,
                  fill("column {}: num_rows {} != table num_rows {}", index, column.num_rows, num_rows));
  }
  // The type is resolved before the alignment test, which needs its element size: with 16-byte
  // elements, an address ending in hex 8 is refused.
  const auto type = column_type_from_code(column.col_type);
  if (!type) {
    return refuse(ZORVEK_STATUS_UNKNOWN_COLUMN_TYPE, fill("column {}: unknown col_type {}", index, column.col_type));
  }
  if (reinterpret_cast<std::uintptr_t>(column.data) % element_size(*type) != 0) {
    return refuse(ZORVEK_STATUS_MISALIGNED_COLUMN,
                  fill("column {}: pointer not aligned to {} bytes", index, element_size(*type)));
  }
  return ColumnBuffer{*type, static_cast<const std::uint8_t*>(column.data), num_rows};
}

}  // namespace

CallResult<ColumnTrace> borrow_trace(std::span<const WitnessColumn> columns, std::uint64_t num_rows) {
  // Zero has no bit set, so it is refused here too; 1 and 8 pass, 6 does not. The exact logarithm
  // below relies on this.
  if (!std::has_single_bit(num_rows)) {
    return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, "num_rows must be a non-zero power of two");
  }
  ColumnTrace trace = ColumnTrace::empty(log2_exact(num_rows)).value();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnBuffer column = ZORVEK_TRY(borrow_column(columns[i], i, num_rows));
    ZORVEK_CHECK(trace.push_column(column).has_value(), "a checked column has the height of its trace");
  }
  return trace;
}

CallResult<std::vector<ColumnTrace>> borrow_chiplet_traces(std::span<const ChipletWitness> chiplets) {
  std::vector<ColumnTrace> traces;
  for (std::size_t i = 0; i < chiplets.size(); ++i) {
    const ChipletWitness& chiplet = chiplets[i];
    // A null pointer with zero columns is accepted and gives a trace without columns, though its
    // num_rows must still be a power of two.
    if (chiplet.columns == nullptr && chiplet.columns_len != 0) {
      return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, fill("chiplet_witness[{}]: columns pointer is null", i));
    }
    traces.push_back(ZORVEK_TRY(borrow_trace({chiplet.columns, chiplet.columns_len}, chiplet.num_rows)));
  }
  return traces;
}

}  // namespace zorvek
