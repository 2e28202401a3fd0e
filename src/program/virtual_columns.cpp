/*
 * Binds a table's virtual columns to the cells of a witness trace. One function checks the trace
 * against the table's layout without building anything; others build one polynomial a virtual
 * column, either through the expander's entries or straight from the stored columns. The last
 * overwrites pinned columns in such a list with polynomials computed from their shapes. The check
 * and the expansion share their error helpers, so both report a bad column in the same words.
 */
#include "program/virtual_columns.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

Failure refuse(std::string_view message) { return protocol_error("virtual_expand", message); }

Failure missing_column(const ExpansionEntry& entry) {
  if (entry.kind == ExpansionKind::ControlBits) return refuse("missing physical column for ControlBits");
  return refuse(entry.reads_bits() ? "missing physical column for ExpandBits"
                                   : "missing physical column for PassThrough");
}

// The arrays are indexed by the column type's number, Bit being 0 and B128 being 5. The bit
// messages start at B8, so B32, number 3, picks entry 2. Entries that read bits have a storage of
// B8 to B64, which keeps that index in range.
Failure wrong_type(const ExpansionEntry& entry) {
  static constexpr std::array<std::string_view, 6> WHOLE{
      "PassThrough Bit: column type mismatch", "PassThrough B8: column type mismatch",
      "PassThrough B16: column type mismatch", "PassThrough B32: column type mismatch",
      "PassThrough B64: column type mismatch", "PassThrough B128: column type mismatch"};
  static constexpr std::array<std::string_view, 4> BITS{
      "ExpandBits B8: column type mismatch", "ExpandBits B16: column type mismatch",
      "ExpandBits B32: column type mismatch", "ExpandBits B64: column type mismatch"};
  if (entry.kind == ExpansionKind::ControlBits) return refuse("control column must be Bit");
  const std::size_t type = std::to_underlying(entry.storage);
  return refuse(entry.reads_bits() ? BITS.at(type - std::to_underlying(ColumnType::B8)) : WHOLE.at(type));
}

}  // namespace

Result<void> check_witness_columns(const TableDef& table, const ColumnTrace& trace) {
  const auto physical = trace.columns();
  const std::span<const ColumnType> layout = table.column_layout;
  if (!table.virtual_expander) {
    // Compares only the columns that both sides have; a difference in their number is not reported
    // here.
    for (std::size_t k = 0; k < std::min(physical.size(), layout.size()); ++k) {
      if (physical[k].type > layout[k]) return wrong_type({.kind = ExpansionKind::PassThrough, .storage = layout[k]});
    }
    return {};
  }
  // The entries' storage is the layout's. For each column, the first column from there on that no entry can read.
  std::vector<std::size_t> next_bad(layout.size() + 1, layout.size());
  // Filled from the back, so that each entry is then checked in constant time, however many
  // columns it reads. With four layout columns of which only column 2 is bad, the result is 2, 2,
  // 2, 4, 4, where 4 means that none follows.
  for (std::size_t k = layout.size(); k-- > 0;) {
    next_bad[k] = k >= physical.size() || physical[k].type != layout[k] ? k : next_bad[k + 1];
  }
  for (const ExpansionEntry& entry : table.virtual_expander->entry_list()) {
    // Such an entry reads nothing, so its start does not matter, even past the layout.
    if (entry.count == 0) continue;
    const std::size_t bad = next_bad[std::min(entry.phy_col_start, layout.size())];
    // With column 2 bad, an entry for columns 0 and 1 passes, since 2 is not below 2, while one
    // for columns 1 and 2 is refused.
    if (bad < entry.phy_col_start + entry.count)
      return bad >= physical.size() ? missing_column(entry) : wrong_type(entry);
  }
  return {};
}

Result<VirtualColumns> expand_virtual_columns(const VirtualExpander& expander, const ColumnTrace& trace,
                                              CancelFlag cancel) {
  const auto physical = trace.columns();
  VirtualColumns columns;
  // When every entry reads columns that the trace has, the width is that of the expander.
  const bool in_trace = std::ranges::all_of(expander.entry_list(), [&](const ExpansionEntry& entry) {
    // Saturation keeps a huge count from wrapping round to a small end that would seem to fit.
    return saturating_add(entry.phy_col_start, entry.count) <= physical.size();
  });
  // Counts can be far larger than the trace. Without this condition they could demand a huge
  // allocation before the loop below reached the missing column.
  if (in_trace) columns.reserve(expander.virtual_width());
  std::size_t step = 0;
  for (const ExpansionEntry& entry : expander.entry_list()) {
    for (std::size_t i = 0; i < entry.count; ++i) {
      ZORVEK_TRY(cancel.poll_at(step++));
      if (entry.phy_col_start + i >= physical.size()) return missing_column(entry);
      const ColumnBuffer& cells = physical[entry.phy_col_start + i];
      if (cells.type != entry.storage) return wrong_type(entry);
      if (entry.reads_bits()) {
        // A B8 column becomes eight neighbouring virtual columns, bit 0 first, all reading the
        // same cells.
        for (std::size_t pos = 0; pos < column_type_bits(cells.type); ++pos) {
          columns.emplace_back(PolyVariant::WordBit{cells, pos});
        }
      } else {
        columns.emplace_back(PolyVariant::Column{cells});
      }
    }
  }
  return columns;
}

Result<VirtualColumns> table_virtual_columns(const TableDef& table, const ColumnTrace& trace, CancelFlag cancel) {
  if (table.virtual_expander) return expand_virtual_columns(*table.virtual_expander, trace, cancel);
  VirtualColumns columns;
  columns.reserve(trace.columns().size());
  for (const ColumnBuffer& cells : trace.columns()) columns.emplace_back(PolyVariant::Column{cells});
  return columns;
}

// Works in place and stops at the first error, by which time earlier columns may already be
// replaced. A shape that matches none of the branches leaves its column as it was.
Result<void> materialize_fixed_columns(std::span<PolyVariant> columns, std::size_t num_vars,
                                       std::span<const FixedColumn> fixed_columns) {
  for (const auto& [shape, col_idx] : fixed_columns) {
    if (col_idx >= columns.size()) return protocol_error("prover", "fixed column col_idx out of trace_width");
    if (kind_of(shape) == FixedShapeKind::FirstRow) {
      columns[col_idx] = PolyVariant::LastRowTerm{num_vars, B256::one()};
    } else if (kind_of(shape) == FixedShapeKind::LastRow) {
      columns[col_idx] = PolyVariant::row_indicator(0, num_vars);
    } else if (const auto* custom = std::get_if<CustomShape>(&shape)) {
      if (custom->custom_bits.size() != num_vars) return protocol_error("prover", "fixed Custom bit width != num_vars");
      std::size_t row = 0;
      // Entry k supplies bit k of the row number, lowest first: the bits 1, 0, 1 give row 5.
      for (std::size_t k = 0; k < num_vars; ++k) row |= std::size_t{custom->custom_bits[k] & 1U} << k;
      columns[col_idx] = PolyVariant::row_indicator(row, num_vars);
    }
  }
  return {};
}

}  // namespace zorvek
