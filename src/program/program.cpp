/*
 * Turns a table declaration into a chiplet definition once check_chiplet has accepted it, and
 * answers queries about virtual columns. The column types come either from the expander or from
 * the spelled-out layout, and the flag types_from_expander says which. compile_chiplet_def sets
 * that flag after the checks, and the TableDef accessors follow it.
 */
#include "program/program.h"

#include "base/check.h"
#include "program/ordered_bus.h"

namespace zorvek {
namespace {

Result<void> check_chiplet_boundaries(const TableDef& table) {
  for (const BoundaryConstraint& boundary : table.boundary_constraints) {
    if (boundary.col_idx >= table.num_columns) {
      return protocol_error("boundary", "chiplet boundary col_idx out of range");
    }
    if (kind_of(boundary.target) != BoundaryTargetKind::Constant) {
      return protocol_error("boundary", "chiplet boundaries must use BoundaryTarget::Constant");
    }
  }
  return {};
}

// Written with a subtraction because offset + count could overflow; the first test keeps size -
// offset from wrapping. For size 10 and offset 8, a count of 2 fits and 3 does not.
bool fits(std::size_t offset, std::size_t count, std::size_t size) { return offset <= size && count <= size - offset; }

bool is_inside(const InlineKernelHint& hint, const TableDef& table) {
  if (hint.chiplet_idx >= table.inline_chiplets.size()) return false;
  const ChipletDef& chiplet = table.inline_chiplets[hint.chiplet_idx];
  return fits(hint.root_offset, chiplet.constraint_ast.roots.size(), table.constraint_ast.roots.size()) &&
         fits(hint.column_offset, chiplet.num_columns, table.num_columns);
}

Result<void> check_chiplet(const TableDef& table) {
  for (const PermutationCheck& endpoint : table.permutation_checks) ZORVEK_TRY(check_bus_clock(endpoint.spec));
  ZORVEK_TRY(check_bus_selector_pins(table.permutation_checks, table.fixed_columns));
  ZORVEK_TRY(check_chiplet_boundaries(table));

  // Asks the expander directly, because types_from_expander is not set until these checks have
  // passed.
  const auto& expander = table.virtual_expander;
  const std::size_t virtual_width = expander ? expander->virtual_width() : table.virtual_column_layout.size();
  const auto type_of = [&](std::size_t column) {
    return expander ? expander->virtual_type(column) : table.virtual_column_layout[column];
  };
  ZORVEK_TRY(validate_fixed_columns(table.fixed_columns, virtual_width, type_of, std::nullopt));
  // The height kind keeps its default, Unknown, so a side with a repeating selector has no total
  // to hold against the limit.
  ZORVEK_TRY(check_ordered_buses({.endpoints = table.permutation_checks, .fixed_columns = table.fixed_columns}));

  if (expander && expander->physical_width() != table.column_layout.size()) {
    return protocol_error("chiplet", "virtual_expander does not tile column_layout");
  }
  // Ties num_columns, against which the boundaries were tested above, to the real width.
  if (table.num_columns != virtual_width) {
    return protocol_error("chiplet", "num_columns does not match the virtual column layout");
  }
  for (const InlineKernelHint& hint : table.inline_chiplet_kernels) {
    if (!is_inside(hint, table)) return protocol_error("chiplet", "inline kernel hint outside the snapshot");
  }
  return {};
}

}  // namespace

std::size_t TableDef::virtual_width() const {
  // Needs both the flag and an expander; otherwise the spelled-out layout answers.
  return types_from_expander && virtual_expander ? virtual_expander->virtual_width() : virtual_column_layout.size();
}

ColumnType TableDef::virtual_type(std::size_t column) const {
  if (types_from_expander && virtual_expander) return virtual_expander->virtual_type(column);
  ZORVEK_CHECK(column < virtual_column_layout.size(), "virtual column outside the layout");
  return virtual_column_layout[column];
}

std::vector<ColumnType> TableDef::virtual_types() const {
  return types_from_expander && virtual_expander ? virtual_expander->virtual_types() : virtual_column_layout;
}

Result<ChipletDef> compile_chiplet_def(TableDef declaration) {
  ZORVEK_TRY(check_chiplet(declaration));
  declaration.types_from_expander = declaration.virtual_expander.has_value();
  // From here on the layout is empty if there is an expander, so readers must use the accessors.
  if (declaration.types_from_expander) declaration.virtual_column_layout = {};
  return declaration;
}

}  // namespace zorvek
