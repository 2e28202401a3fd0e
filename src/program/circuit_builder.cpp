/*
 * Gathers a table's columns, constraints, pins and buses, and checks them together at the end.
 * Each column is recorded twice, in the table's layout and width and in the expander's entries,
 * and both must list the columns in the same order. Whole columns wait in a pending run, which has
 * to be flushed before any other entry reaches the expander. build() closes the last run, compares
 * the two widths, fills in the virtual types that the checks read, and only then moves the table
 * out.
 */
#include "program/circuit_builder.h"

#include <algorithm>
#include <bit>

#include "base/bits.h"
#include "base/check.h"
#include "base/overloaded.h"
#include "program/ordered_bus.h"

namespace zorvek {
namespace {

Failure refuse(std::string_view message) { return protocol_error("circuit", message); }

// Keeps only the ids, which mean something in their own arena alone, so the expressions must all
// come from the builder that uses the result.
std::vector<NodeId> nodes_of(std::span<const ExprRef> expressions) {
  std::vector<NodeId> nodes;
  nodes.reserve(expressions.size());
  for (const ExprRef& expression : expressions) nodes.push_back(expression.node);
  return nodes;
}

// Appends the constraints of `from` to `to`, with their columns moved up by column_offset.
void copy_constraints(const ConstraintAst& from, std::size_t column_offset, ConstraintAst& to) {
  // Entry i is the id in `to` of node i of `from`. Children precede their parents in an arena, so
  // a node's children are already here when it is copied; at() throws if one is not.
  std::vector<NodeId> copies;
  copies.reserve(from.nodes.size());
  const Overloaded copy{
      [&](const CellNode& cell) { return to.cell(cell.col_index + column_offset, cell.next_row); },
      [&](const ConstNode& constant) { return to.constant(constant.value); },
      [&](const AddNode& add) { return to.add(copies.at(add.left), copies.at(add.right)); },
      [&](const MulNode& mul) { return to.mul(copies.at(mul.left), copies.at(mul.right)); },
      [&](const ScaleNode& scale) { return to.scale(copies.at(scale.child), scale.scalar); },
      [&](SumNode sum) {
        // The lambda takes the node by value, so the children are renumbered in a copy and `from`
        // stays as it was.
        for (NodeId& child : sum.children) child = copies.at(child);
        return to.push(std::move(sum));
      },
  };
  for (const AstNode& node : from.nodes) copies.push_back(std::visit(copy, node));
  for (std::size_t i = 0; i < from.roots.size(); ++i) {
    // There may be fewer labels than roots; a root without one gets an empty label.
    to.add_root(copies.at(from.roots[i]), i < from.labels.size() ? from.labels[i] : std::string());
  }
}

bool has_bus_with_prefix(const TableDef& table, std::string_view prefix) {
  return std::ranges::any_of(table.permutation_checks,
                             [&](const PermutationCheck& endpoint) { return endpoint.bus_id.starts_with(prefix); });
}

}  // namespace

ColRange Packed::bits(std::size_t i) const {
  ZORVEK_CHECK(i < physical_count, "Packed::bits out of range");
  // With virtual_start 10 and words of 32 bits, word 2 starts at 10 + 2 * 32 = 74 and ends before
  // 106.
  return {virtual_start + i * word_bits, word_bits};
}

Result<CircuitBuilder> CircuitBuilder::create(std::string name, std::uint64_t num_rows) {
  // Zero is refused here too. The checks in build() take the exact logarithm of this height.
  if (!std::has_single_bit(num_rows)) return refuse("num_rows must be a power of two");
  return CircuitBuilder(std::move(name), num_rows);
}

CircuitBuilder::CircuitBuilder(std::string name, std::uint64_t num_rows)
    : table_(std::make_unique<TableDef>()), num_rows_(num_rows) {
  table_->name = std::move(name);
}

ColRange CircuitBuilder::declare(std::size_t physical_count, ColumnType type, std::size_t virtual_count) {
  table_->column_layout.insert(table_->column_layout.end(), physical_count, type);
  // The start is read before the width grows. Two packed B32 words add 2 physical and 64 virtual
  // columns, while a reuse adds none of the first kind. The caller must give the expander a
  // matching entry.
  const ColRange range{virtual_width(), virtual_count};
  table_->num_columns += virtual_count;
  return range;
}

// Without a pending run this changes nothing, so it can be called before any entry.
void CircuitBuilder::flush_run() {
  if (run_type_ == ColumnType::Bit) {
    expander_.control_bits(run_count_);
  } else if (run_type_) {
    expander_.pass_through(run_count_, *run_type_);
  }
  run_type_.reset();
  run_count_ = 0;
}

ColRange CircuitBuilder::columns(std::size_t count, ColumnType type) {
  // An empty run_type_ differs from every type, so the first call comes here as well and flushes
  // nothing. Two calls for B32 and then one for Bit leave a B32 entry of both counts and a new Bit
  // run.
  if (run_type_ != type) flush_run();
  run_type_ = type;
  run_count_ += count;
  return declare(count, type, count);
}

Packed CircuitBuilder::packed(std::size_t count, ColumnType type) {
  // The pending columns were declared earlier, so their entry has to come first.
  flush_run();
  expander_.expand_bits(count, type);
  const std::size_t physical_start = physical_width();
  const ColRange bits = declare(count, type, count * column_type_bits(type));
  return {bits.start, bits.len, physical_start, count, column_type_bits(type)};
}

ColRange CircuitBuilder::reuse_pass_through(std::size_t physical_start, std::size_t count) {
  flush_run();
  expander_.reuse_pass_through(physical_start, count);
  // No physical column is added, so the type given here is never stored.
  return declare(0, {}, count);
}

std::vector<ExprRef> CircuitBuilder::column_cells(ColRange range, bool next_row) {
  std::vector<ExprRef> cells;
  cells.reserve(range.len);
  for (std::size_t i = 0; i < range.len; ++i) cells.push_back(cell(range.start + i, next_row));
  return cells;
}

ExprRef CircuitBuilder::sum(std::span<const ExprRef> terms) { return {&ast(), ast().sum(nodes_of(terms))}; }

void CircuitBuilder::assert_packing(ExprRef word, std::span<const ExprRef> bits) {
  bit_packing(ast(), word.node, nodes_of(bits));
}

void CircuitBuilder::declare_columns_of(const ChipletDef& chiplet) {
  // Without an expander each physical column is one virtual column, and these may join the run
  // that is pending.
  if (!chiplet.virtual_expander) {
    for (const ColumnType type : chiplet.column_layout) column(type);
    return;
  }
  // Taken before the loop, since physical_width() grows with each entry, whereas phy_col_start
  // counts from the chiplet's own first column. Column 3 of a chiplet placed at 20 is column 23
  // here.
  const std::size_t physical_offset = physical_width();
  flush_run();
  for (const ExpansionEntry& entry : chiplet.virtual_expander->entry_list()) {
    const std::size_t start = physical_offset + entry.phy_col_start;
    switch (entry.kind) {
      case ExpansionKind::ExpandBits:
        expander_.expand_bits(entry.count, entry.storage);
        break;
      case ExpansionKind::PassThrough:
        expander_.pass_through(entry.count, entry.storage);
        break;
      case ExpansionKind::ControlBits:
        expander_.control_bits(entry.count);
        break;
      case ExpansionKind::ReusePassThrough:
        expander_.reuse_pass_through(start, entry.count);
        break;
      case ExpansionKind::ReuseExpandBits:
        expander_.reuse_expand_bits(start, entry.count);
        break;
    }
    declare(entry.is_reuse() ? 0 : entry.count, entry.storage, entry.virtual_count());
  }
}

ColRange CircuitBuilder::inline_chiplet(ChipletDef chiplet) {
  const ColRange range{virtual_width(), chiplet.num_columns};
  // Recorded before anything is copied: the hint holds the index that the chiplet will get in the
  // list, the first root of its constraints and its first virtual column.
  table_->inline_chiplet_kernels.push_back({table_->inline_chiplets.size(), ast().roots.size(), range.start});
  declare_columns_of(chiplet);
  copy_constraints(chiplet.constraint_ast, range.start, ast());
  // Pins and boundaries name the chiplet's own columns, which range.at moves to their place in
  // this table. Rows stay as they are.
  for (const auto& [shape, col_idx] : chiplet.fixed_columns) pin(range.at(col_idx), shape);
  for (const auto& [target, col_idx, row] : chiplet.boundary_constraints) add_boundary(range.at(col_idx), row, target);
  // Last, because the move empties the lists read above.
  table_->inline_chiplets.push_back(std::move(chiplet));
  return range;
}

std::size_t CircuitBuilder::add_group(ChipletDef group) {
  groups_.push_back(std::move(group));
  return groups_.size() - 1;
}

void CircuitBuilder::add_namespace(std::string name, std::size_t first_group, std::size_t end_group) {
  // The separator is part of the prefix, so "mem" reserves "mem::read" but not "memory".
  namespaces_.push_back({std::move(name) + "::", first_group, end_group});
}

// Needs virtual_column_layout, so build() fills that in first.
Result<void> CircuitBuilder::check_table() const {
  const TableDef& table = *table_;
  for (const PermutationCheck& endpoint : table.permutation_checks) {
    ZORVEK_TRY(check_bus_clock(endpoint.spec));
    for (const Source& source : endpoint.spec.sources) ZORVEK_TRY(check_bus_source_columns(source, virtual_width()));
  }
  ZORVEK_TRY(check_bus_selector_pins(table.permutation_checks, table.fixed_columns));
  for (const BoundaryConstraint& boundary : table.boundary_constraints) {
    if (boundary.col_idx >= virtual_width() || boundary.row_idx >= num_rows_) {
      return refuse("boundary constraint outside the trace");
    }
  }
  ZORVEK_TRY(validate_fixed_columns(table.fixed_columns, table.virtual_column_layout, log2_exact(num_rows_)));
  // Slots are compared with the final count, so a boundary may be declared before its input is
  // added. Boundaries with another kind of target pass.
  for (const BoundaryConstraint& boundary : table.boundary_constraints) {
    const auto* input = std::get_if<PublicInputTarget>(&boundary.target);
    if (input != nullptr && input->public_input_idx >= num_public_inputs_) {
      return refuse("boundary public input slot out of range");
    }
  }
  return {};
}

Result<void> CircuitBuilder::check_namespaces() const {
  for (const auto& [prefix, first_group, end_group] : namespaces_) {
    // The builder's own table lies outside every namespace. For the groups [1, 3), group 0 and
    // those from 3 on may not use the prefix either.
    bool trespassed = has_bus_with_prefix(*table_, prefix);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (g < first_group || g >= end_group) trespassed = trespassed || has_bus_with_prefix(groups_[g], prefix);
    }
    if (trespassed) return refuse("bus outside a namespace carries its prefix");
  }
  return {};
}

Result<void> CircuitBuilder::check_buses() const {
  // A bus may join this table with its groups, so its id, kind and tag are judged over all their
  // endpoints at once.
  std::vector<PermutationCheck> endpoints = table_->permutation_checks;
  std::vector<OrderedBusTable> tables{
      {HeightKind::Main, log2_exact(num_rows_), table_->permutation_checks, table_->fixed_columns}};
  for (const ChipletDef& group : groups_) {
    endpoints.insert(endpoints.end(), group.permutation_checks.begin(), group.permutation_checks.end());
    tables.push_back({.endpoints = group.permutation_checks, .fixed_columns = group.fixed_columns});
  }
  ZORVEK_TRY(check_bus_endpoints(endpoints));
  ZORVEK_TRY(derive_bus_tags(endpoints));
  return check_ordered_buses_balance(tables);
}

Result<CircuitDeclaration> CircuitBuilder::build() && {
  // Otherwise trailing whole columns would be counted in the table but absent from the expander,
  // and the widths below would differ.
  flush_run();
  table_->virtual_expander = ZORVEK_TRY(expander_.build());
  if (table_->virtual_expander->virtual_width() != virtual_width()) {
    return refuse("expander virtual width diverged from declared columns");
  }
  table_->virtual_column_layout = table_->virtual_expander->virtual_types();
  ZORVEK_TRY(check_table());
  ZORVEK_TRY(check_namespaces());
  ZORVEK_TRY(check_buses());
  return CircuitDeclaration{std::move(*table_), std::move(groups_), num_public_inputs_, num_rows_};
}

}  // namespace zorvek
