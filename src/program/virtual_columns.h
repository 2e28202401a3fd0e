// From a witness to the polynomials that a table's constraints read. The results borrow the witness's cells.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/buffer.h"
#include "base/cancel.h"
#include "base/error.h"
#include "poly/column_trace.h"
#include "poly/poly_variant.h"
#include "program/program.h"

namespace zorvek {

// Refuses a witness column that a table cannot read as it is: with an expander, a column that some entry reads and
// that is missing or of a type other than the layout's; without one, a column wider than the layout says. The cost
// follows the layout and the entries. The errors are those of expand_virtual_columns, and a read through PassThrough
// stands for a table without an expander.
Result<void> check_witness_columns(const TableDef& table, const ColumnTrace& trace);

// One polynomial a virtual column. A table may have millions, so they lie on huge pages where the system has them.
using VirtualColumns = Buffer<PolyVariant>;

// One stored column or word bit a virtual column. Refuses a trace that lacks a column or has one of another type.
Result<VirtualColumns> expand_virtual_columns(const VirtualExpander& expander, const ColumnTrace& trace,
                                              CancelFlag cancel = {});

// The same by the table's expander; without one, the trace's columns as they are, whatever the layout says.
Result<VirtualColumns> table_virtual_columns(const TableDef& table, const ColumnTrace& trace, CancelFlag cancel = {});

// Puts the polynomials of the substituted shapes in place of the columns that they pin.
Result<void> materialize_fixed_columns(std::span<PolyVariant> columns, std::size_t num_vars,
                                       std::span<const FixedColumn> fixed_columns);

}  // namespace zorvek
