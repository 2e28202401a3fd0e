/*
 * Checks a table definition and, if it is consistent, derives its profile. `validate_air_table`
 * returns at the first failed check, and the steps build on each other: the degree is taken from a
 * checked tree, the units depend on the degree, and cell types are looked up only after the column
 * indices have been checked.
 */
#include "program/air_profile.h"

#include <algorithm>

#include "base/bits.h"
#include "program/expansion_table.h"

namespace zorvek {
namespace {

// The one added to the degree of the constraints is for the equality indicator. Saturation keeps a
// huge degree above the limit instead of wrapping to 0. Degree 1 with permutation checks gives
// max(2, 3) = 3.
std::uint64_t degree_bound(const TableDef& table) {
  const std::uint64_t floor = !table.permutation_checks.empty() ? 3 : !table.boundary_constraints.empty() ? 2 : 1;
  return std::max(saturating_add(table.constraint_ast.max_degree(), 1), floor);
}

// The table's cells are inside its layout.
bool needs_wide_lanes(const TableDef& table) {
  return std::ranges::any_of(table.constraint_ast.nodes, [&](const AstNode& node) {
    if (const auto* cell = std::get_if<CellNode>(&node)) {
      return table.virtual_type(cell->col_index) != ColumnType::Bit;
    }
    if (const auto* constant = std::get_if<ConstNode>(&node)) return !is_b8_constant(constant->value);
    if (const auto* scale = std::get_if<ScaleNode>(&node)) return !is_b8_constant(scale->scalar);
    return false;
  });
}

// A unit counts one, plus one for a second endpoint, or plus two if that endpoint has a selector
// of either kind. Three units, with no second, a plain one and a selected one, weigh 1 + 2 + 3 =
// 6.
std::size_t unit_weight(std::span<const LogupUnit> units, std::span<const PermutationCheck> endpoints) {
  std::size_t weight = units.size();
  for (const LogupUnit& unit : units) {
    if (!unit.second) continue;
    const PermutationCheckSpec& second = endpoints[*unit.second].spec;
    weight += second.selector || second.recv_selector ? 2 : 1;
  }
  return weight;
}

}  // namespace

Result<AirProfile> validate_air_table(const TableDef& table) {
  ZORVEK_TRY(check_arena(table.constraint_ast));
  const std::uint64_t m = degree_bound(table);
  if (m > MAX_DEGREE_BOUND) return protocol_error("air", "sumcheck degree exceeds the interpolation stack bound");
  if (table.num_columns != table.virtual_width()) {
    return protocol_error("air", "num_columns does not match the virtual column layout");
  }
  // Nothing here is kept by virtual column: a few expander entries can name far more columns than could be proved.
  ZORVEK_TRY(check_cells(table.constraint_ast.nodes, table.num_columns));
  ExpansionEntries entries;
  if (table.virtual_expander) entries = table.virtual_expander->entry_list();
  const ExpansionSummary expansion = ZORVEK_TRY(check_expansion(table.column_layout, entries, table.num_columns));
  const auto units = table_units(table.permutation_checks, m);
  return AirProfile{.num_columns = table.num_columns,
                    .m = m,
                    .unit_count = units.size(),
                    .unit_weight = unit_weight(units, table.permutation_checks),
                    .mul_nodes = count_reachable_mul_nodes(table.constraint_ast),
                    .bits_read = expansion.bits_read,
                    .has_narrow_columns = expansion.has_narrow_columns,
                    .needs_wide_lanes = needs_wide_lanes(table)};
}

}  // namespace zorvek
