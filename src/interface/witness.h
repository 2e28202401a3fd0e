// From the host's column records to traces that view the host's memory. No cell is read or copied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "interface/call_error.h"
#include "poly/column_trace.h"
#include "zorvek.h"

namespace zorvek {

// Checks the height, then each record by its pointer, row count, type and alignment: statuses 1, 3, 4 and 2.
CallResult<ColumnTrace> borrow_trace(std::span<const WitnessColumn> columns, std::uint64_t num_rows);

// The same for each chiplet in order.
CallResult<std::vector<ColumnTrace>> borrow_chiplet_traces(std::span<const ChipletWitness> chiplets);

}  // namespace zorvek
