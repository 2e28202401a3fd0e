/*
 * Builds a table definition and its witness side by side, so that what is asserted can be computed
 * from the cells. add and reuse record how physical columns are read, and read turns that into
 * virtual columns, whose indices the callers use. values evaluates expressions over the rows, and
 * define and add_boundary use such values to state facts that hold. finished replays the recorded
 * entries into an expander, and make_statement joins the drafts.
 */
#include "support/table_draft.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "base/overloaded.h"

namespace zorvek::test {

Cells random_cells(Random& random, ColumnType type, std::size_t rows) {
  const std::size_t bits = column_type_bits(type);
  Cells cells(rows);
  for (TowerB256& cell : cells) {
    // The shift keeps the low bits of a word: 63 leaves 0 or 1 for a Bit, and 0 leaves a whole
    // word for B64. B128 draws a second word.
    cell = {{random.word() >> (64 - std::min<std::size_t>(bits, 64)), bits > 64 ? random.word() : 0, 0, 0}};
  }
  return cells;
}

Cells shape_cells(const FixedShape& shape, std::size_t rows) {
  Cells cells(rows);
  const auto repeat = [&](const Segment& s) {
    // Values a, b with stride 2, count 3 and origin 1 fill rows 1 to 6 with a, b, a, b, a, b.
    for (std::size_t i = 0; i < s.stride * s.count; ++i) cells.at(s.origin + i) = s.values[i % s.stride];
  };
  std::visit(Overloaded{[&](const FirstRowShape&) { repeat({{TowerB256::one()}, 1, rows - 1, 0}); },
                        [&](const LastRowShape&) { cells[0] = TowerB256::one(); },
                        [&](const CustomShape& custom) {
                          std::size_t row = 0;
                          for (std::size_t k = custom.custom_bits.size(); k-- > 0;) {
                            // The first bit is the lowest of the row number: bits 1, 1, 0 give row
                            // 3. Without bits the row is 0.
                            row = 2 * row + custom.custom_bits[k] % 2;
                          }
                          cells.at(row) = TowerB256::one();
                        },
                        [&](const PeriodicShape& p) { repeat({p.values, p.period, rows / p.period, 0}); },
                        [&](const SparseShape& sparse) {
                          for (const auto& [row, value] : sparse.entries) cells.at(row) = value;
                        },
                        [&](const DenseShape& dense) { cells = dense.values; }, repeat,
                        [&](const SegmentsShape& several) { std::ranges::for_each(several.segments, repeat); }},
             shape);
  return cells;
}

// Relies on COLUMN_TYPES running from narrow to wide. Without cells the first type is returned.
ColumnType narrowest_type(const Cells& cells) {
  for (const ColumnType type : COLUMN_TYPES) {
    const auto fits = [&](const TowerB256& cell) { return cell.in_subfield(column_type_bits(type)); };
    if (std::ranges::all_of(cells, fits)) return type;
  }
  fail_check("no column holds these values");
}

TableDraft::TableDraft(std::string name, std::size_t num_vars, bool has_expander)
    : def{.name = std::move(name)}, witness({}, pow2(num_vars)), has_expander_(has_expander) {}

// Appends one virtual column for each physical column, or one for each of its bits, lowest first.
// Two B8 columns read as bits give 16 virtual columns, the second word starting at the ninth.
// Returns the first new index.
std::size_t TableDraft::read(const ExpansionEntry& entry) {
  const std::size_t first = width();
  for (std::size_t physical = entry.phy_col_start; physical < entry.phy_col_start + entry.count; ++physical) {
    for (std::size_t bit = 0; bit < (entry.reads_bits() ? column_type_bits(entry.storage) : 1); ++bit) {
      reads_.push_back({physical, entry.reads_bits() ? std::optional(bit) : std::nullopt});
      def.virtual_column_layout.push_back(entry.virtual_type());
    }
  }
  def.num_columns = width();
  return first;
}

std::size_t TableDraft::add(ExpansionKind kind, ColumnType type, const Cells& cells, bool extend) {
  const ExpansionEntry entry{kind, type, 1, witness.add_column(type)};
  def.column_layout.push_back(type);
  for (std::size_t row = 0; row < rows(); ++row) witness.set_tower(entry.phy_col_start, row, cells.at(row));
  // Only the last entry may grow: the new virtual column comes last, and the entries in order must
  // describe the virtual columns in order. The entry passed to read keeps count 1, so earlier
  // columns are not read again.
  if (extend && !entries_.empty() && entries_.back().kind == kind && entries_.back().storage == type) {
    ++entries_.back().count;
  } else {
    entries_.push_back(entry);
  }
  return read(entry);
}

std::size_t TableDraft::reuse(ExpansionKind kind, std::size_t first_physical, std::size_t count) {
  // Adds no physical column. The type of the first column stands for the whole range, so the range
  // must be of one type.
  return read(entries_.emplace_back(ExpansionEntry{kind, def.column_layout.at(first_physical), count, first_physical}));
}

std::size_t TableDraft::pinned(ColumnType type, const FixedShape& shape) {
  def.fixed_columns.push_back({shape, column(type, shape_cells(shape, rows()))});
  return def.fixed_columns.back().col_idx;
}

Cells TableDraft::cells(std::size_t column) const {
  const auto& [physical, bit] = reads_.at(column);
  Cells cells;
  for (std::size_t row = 0; row < rows(); ++row) {
    const TowerB256 word = witness.tower(physical, row);
    cells.push_back(bit ? TowerB256::from_integer(word.bit(*bit) ? 1 : 0) : word);
  }
  return cells;
}

std::vector<B256> TableDraft::node_values(const AstNode& node) const {
  std::vector<B256> out(rows(), B256::zero());
  const auto multiply = [&](const auto& factor) {
    for (std::size_t row = 0; row < rows(); ++row) out[row] *= factor(row);
  };
  if (const auto* cell = std::get_if<CellNode>(&node)) {
    out = from_tower(cells(cell->col_index));
    // The last row reads row 0: cells 5, 6, 7, 8 become 6, 7, 8, 5.
    if (cell->next_row) std::ranges::rotate(out, out.begin() + 1);
  } else if (const auto* constant = std::get_if<ConstNode>(&node)) {
    std::ranges::fill(out, from_tower(constant->value));
  } else if (const auto* mul = std::get_if<MulNode>(&node)) {
    out = values_[mul->left];
    multiply([&](std::size_t row) { return values_[mul->right][row]; });
  } else if (const auto* scale = std::get_if<ScaleNode>(&node)) {
    out = values_[scale->child];
    multiply([scalar = from_tower(scale->scalar)](std::size_t) { return scalar; });
  } else {
    // The rows start at zero, so a sum without children is zero.
    for_each_child(node, [&](NodeId child) {
      for (std::size_t row = 0; row < rows(); ++row) out[row] += values_[child][row];
    });
  }
  return out;
}

// Evaluates nodes in order of their ids and keeps the results, so children must have smaller ids
// than their parents. A shared node is computed once, however many paths lead to it. Cells must
// not change after a node that reads them was evaluated.
Cells TableDraft::values(ExprRef expression) {
  while (values_.size() <= expression.node) values_.push_back(node_values(ast().nodes[values_.size()]));
  return to_tower(values_[expression.node]);
}

std::size_t TableDraft::define(ExprRef expression) {
  const std::size_t defined = column(values(expression));
  // In a field of characteristic 2 the sum of two equal values is zero.
  assert_zero(expression + cell(defined));
  return defined;
}

void TableDraft::add_boundary(std::size_t column, std::size_t row, bool public_input) {
  const TowerB256 value = cells(column).at(row);
  def.boundary_constraints.push_back({ConstantTarget{value}, column, row});
  if (!public_input) return;
  // The index is taken before the value is appended: with two inputs present, the new one is
  // number 2.
  def.boundary_constraints.back().target = PublicInputTarget{public_inputs.size()};
  public_inputs.push_back(value);
}

void TableDraft::add_endpoint(std::string bus_id, PermutationCheckSpec spec) {
  if (spec.kind == BusKind::Permutation && std::ranges::none_of(spec.sources, &Source::is_clock)) {
    spec.clock_waiver = "see tests/support/table_draft.h: a test needs no unique keys";
  }
  def.permutation_checks.push_back({std::move(bus_id), std::move(spec)});
}

TableDef TableDraft::finished() const {
  TableDef table = def;
  if (!has_expander_) return table;
  VirtualExpanderBuilder expander;
  // Entries that add columns pass just a count, since their physical columns follow one another; a
  // reuse must name its start.
  for (const auto& [kind, storage, count, start] : entries_) {
    if (kind == ExpansionKind::ExpandBits) expander.expand_bits(count, storage);
    if (kind == ExpansionKind::PassThrough) expander.pass_through(count, storage);
    if (kind == ExpansionKind::ControlBits) expander.control_bits(count);
    if (kind == ExpansionKind::ReusePassThrough) expander.reuse_pass_through(start, count);
    if (kind == ExpansionKind::ReuseExpandBits) expander.reuse_expand_bits(start, count);
  }
  table.virtual_expander = expander.build().value();
  return table;
}

// The last draft is the main table, so the list must not be empty. Chiplet definitions and
// witnesses are appended in the same order and match by index.
Statement make_statement(const std::vector<const TableDraft*>& tables, const ProverConfig& config) {
  const TableDraft& main = *tables.back();
  Statement statement{
      {main.finished(), main.public_inputs.size(), main.rows(), main.public_inputs}, config, {main.witness}};
  for (const TableDraft* chiplet : std::span(tables).first(tables.size() - 1)) {
    statement.program.chiplet_defs.push_back(chiplet->finished());
    statement.witness.chiplets.push_back(chiplet->witness);
  }
  return statement;
}

}  // namespace zorvek::test
