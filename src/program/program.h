// A program is a set of AIR tables: the main table and one table a chiplet definition. All are plain records, read-only
// once built. Every column index in them names a virtual column, and every field element is in tower coordinates.
//
// Table order, wherever a list has one entry a table, is the chiplets in order and then the main table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "field/column_type.h"
#include "field/tower.h"
#include "program/bus.h"
#include "program/config.h"
#include "program/constraint_ast.h"
#include "program/fixed_column.h"
#include "program/virtual_expander.h"

namespace zorvek {

struct PublicInputTarget {
  std::size_t public_input_idx = 0;
  bool operator==(const PublicInputTarget&) const = default;
};

struct ConstantTarget {
  TowerB256 constant_value{};
  bool operator==(const ConstantTarget&) const = default;
};

// The order of the alternatives is that of bundles and program identities.
using BoundaryTarget = std::variant<PublicInputTarget, ConstantTarget>;
enum class BoundaryTargetKind : std::uint8_t { PublicInput, Constant };

inline BoundaryTargetKind kind_of(const BoundaryTarget& target) {
  return static_cast<BoundaryTargetKind>(target.index());
}

inline Result<TowerB256> boundary_value(const BoundaryTarget& target, std::span<const TowerB256> public_inputs) {
  if (const auto* constant = std::get_if<ConstantTarget>(&target)) return constant->constant_value;
  const std::size_t index = std::get<PublicInputTarget>(target).public_input_idx;
  if (index >= public_inputs.size()) return protocol_error("boundary", "public_input_idx out of bounds");
  return public_inputs[index];
}

// The cell (col_idx, row_idx) equals the target.
struct BoundaryConstraint {
  BoundaryTarget target{};
  std::size_t col_idx = 0;
  std::uint64_t row_idx = 0;
  bool operator==(const BoundaryConstraint&) const = default;
};

// Where the roots and the columns of inline_chiplets[chiplet_idx] begin inside the table that contains it.
struct InlineKernelHint {
  std::size_t chiplet_idx = 0;
  std::size_t root_offset = 0;
  std::size_t column_offset = 0;
  bool operator==(const InlineKernelHint&) const = default;
};

// Where a decoded chiplet's definition lies in its bundle. Tables decoded from one definition are then known to be one,
// and what depends on the definition alone, such as its fingerprint, is worked out once for all of them. It is no part
// of a table's value: equal tables may come from different places, or from none.
struct DefinitionSite {
  std::optional<std::size_t> bundle_offset;

  bool operator==(const DefinitionSite& /*other*/) const { return true; }
};

struct TableDef {
  std::string name{};
  std::size_t num_columns = 0;              // the declared virtual width
  std::vector<ColumnType> column_layout{};  // the physical columns: those of the witness
  // The types of the virtual columns, as declared. A chiplet's come from its expander instead (see below).
  std::vector<ColumnType> virtual_column_layout{};
  std::optional<VirtualExpander> virtual_expander{};  // without one the physical columns are the virtual ones
  ConstraintAst constraint_ast{};
  std::vector<BoundaryConstraint> boundary_constraints{};
  std::vector<FixedColumn> fixed_columns{};
  std::vector<PermutationCheck> permutation_checks{};
  std::vector<TableDef> inline_chiplets{};  // chiplets whose constraints and columns this table contains
  std::vector<InlineKernelHint> inline_chiplet_kernels{};
  // Set by compile_chiplet_def for a chiplet with an expander, whose virtual_column_layout it then leaves empty: a few
  // entries can name far more virtual columns than a bundle has bytes, so their types are looked up in the entries.
  bool types_from_expander = false;
  DefinitionSite site{};  // set by the decoder for chiplets

  // The virtual columns, whichever of the two holds their types.
  [[nodiscard]] std::size_t virtual_width() const;
  [[nodiscard]] ColumnType virtual_type(std::size_t column) const;  // below virtual_width()
  [[nodiscard]] std::vector<ColumnType> virtual_types() const;      // allocates virtual_width() bytes

  bool operator==(const TableDef&) const = default;
};

// A table that compile_chiplet_def has returned. Its height is that of its witness.
using ChipletDef = TableDef;

// Checks all of a chiplet that does not depend on its height. With an expander, the chiplet's virtual types are the
// expander's, whatever its declaration lists; nothing is stored for each virtual column.
Result<ChipletDef> compile_chiplet_def(TableDef declaration);

struct Program {
  TableDef main{};  // its name is the program's
  std::size_t num_public_inputs = 0;
  std::uint64_t num_rows = 0;  // height of the main table
  std::vector<TowerB256> public_inputs{};
  std::vector<ChipletDef> chiplet_defs{};

  [[nodiscard]] std::size_t table_count() const { return chiplet_defs.size() + 1; }
  // Table `index` in table order.
  [[nodiscard]] const TableDef& table(std::size_t index) const {
    return index < chiplet_defs.size() ? chiplet_defs[index] : main;
  }
  [[nodiscard]] Instance instance() const { return {.public_inputs = public_inputs, .num_rows = num_rows}; }

  bool operator==(const Program&) const = default;
};

}  // namespace zorvek
