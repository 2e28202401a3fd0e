// A table that grows together with a witness that satisfies it.
//
//   TableDraft table("main", 4);
//   const std::size_t x = table.column(ColumnType::B32, random_cells(random, ColumnType::B32, table.rows()));
//   table.define(table.cell(x) * table.next(x));  // a new column y with those values, and the constraint on it
//   const Statement statement = make_statement({&table}, quick_config(false));
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "program/circuit_builder.h"
#include "support/random.h"
#include "support/statement.h"

namespace zorvek::test {

// A column, row by row.
using Cells = std::vector<TowerB256>;

Cells random_cells(Random& random, ColumnType type, std::size_t rows);
Cells shape_cells(const FixedShape& shape, std::size_t rows);
ColumnType narrowest_type(const Cells& cells);

class TableDraft {
 public:
  // Without an expander there are only columns read whole, and once.
  TableDraft(std::string name, std::size_t num_vars, bool has_expander = true);
  TableDraft(const TableDraft&) = delete;

  std::size_t rows() const { return witness.num_rows(); }
  std::size_t width() const { return reads_.size(); }
  bool has_expander() const { return has_expander_; }
  const std::vector<ExpansionEntry>& entries() const { return entries_; }

  // A physical column, read by an entry of the given kind: the last one, if that fits and `extend` is set. Each of
  // these returns its first virtual column.
  std::size_t add(ExpansionKind kind, ColumnType type, const Cells& cells, bool extend = true);
  std::size_t column(ColumnType type, const Cells& cells) { return add(ExpansionKind::PassThrough, type, cells); }
  std::size_t column(const Cells& cells) { return column(narrowest_type(cells), cells); }
  std::size_t bits(ColumnType type, const Cells& words) { return add(ExpansionKind::ExpandBits, type, words); }
  std::size_t reuse(ExpansionKind kind, std::size_t first_physical, std::size_t count = 1);
  std::size_t pinned(ColumnType type, const FixedShape& shape);

  // Of a virtual column.
  ColumnType type(std::size_t column) const { return def.virtual_column_layout.at(column); }
  std::size_t physical(std::size_t column) const { return reads_.at(column).physical; }
  Cells cells(std::size_t column) const;

  ConstraintAst& ast() { return def.constraint_ast; }
  ExprRef cell(std::size_t column, bool next_row = false) { return {&ast(), ast().cell(column, next_row)}; }
  ExprRef next(std::size_t column) { return cell(column, true); }
  ExprRef constant(const TowerB256& value) { return {&ast(), ast().constant(value)}; }
  ExprRef sum(std::vector<NodeId> children) { return {&ast(), ast().sum(std::move(children))}; }
  void assert_zero(ExprRef value) { ast().add_root(value.node); }

  // On every row.
  Cells values(ExprRef expression);
  // A new column that is constrained to equal the expression, whose values must lie in B128.
  std::size_t define(ExprRef expression);

  // The cell is tied to the value that it has.
  void add_boundary(std::size_t column, std::size_t row, bool public_input = false);
  // Adds the waiver that a Permutation endpoint without a clock needs.
  void add_endpoint(std::string bus_id, PermutationCheckSpec spec);

  TableDef finished() const;

  TableDef def;
  TableWitness witness;
  std::vector<TowerB256> public_inputs;

 private:
  struct Read {
    std::size_t physical;
    std::optional<std::size_t> bit;
  };

  std::size_t read(const ExpansionEntry& entry);
  std::vector<B256> node_values(const AstNode& node) const;

  bool has_expander_;
  std::vector<ExpansionEntry> entries_;
  std::vector<Read> reads_;                // by virtual column
  std::vector<std::vector<B256>> values_;  // by node, as far as they were asked for
};

// The tables are in table order: the main table is the last.
Statement make_statement(const std::vector<const TableDraft*>& tables, const ProverConfig& config);

}  // namespace zorvek::test
