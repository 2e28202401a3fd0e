// Declares a table in code: columns, constraints, pins and buses. The builder keeps the physical layout and the
// expander in step, so that a circuit only ever names virtual columns.
//
//   auto circuit = ZORVEK_TRY(CircuitBuilder::create("counter", 16));
//   const std::size_t x = circuit.column(ColumnType::B32), step = circuit.column(ColumnType::Bit);
//   circuit.pin(step, FirstRowShape{});
//   circuit.assert_zero(circuit.cell(step) * (circuit.next(x) + circuit.cell(x).scaled(2)));
//   const CircuitDeclaration declaration = ZORVEK_TRY(std::move(circuit).build());
//
// Trees keep exactly the shape in which they are written, since that shape is a chiplet's fingerprint. The order of the
// nodes in the arena, which only a program's identity sees, follows the compiler's order of evaluating operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "program/program.h"

namespace zorvek {

// A node of a builder's tree. It is valid until that builder is built.
struct ExprRef {
  ConstraintAst* ast = nullptr;
  NodeId node = 0;

  ExprRef operator+(ExprRef right) const { return {ast, ast->add(node, right.node)}; }
  ExprRef operator*(ExprRef right) const { return {ast, ast->mul(node, right.node)}; }
  // A Scale node.
  [[nodiscard]] ExprRef scaled(const TowerB256& scalar) const { return {ast, ast->scale(node, scalar)}; }
  [[nodiscard]] ExprRef scaled(std::uint64_t tower_integer) const { return {ast, ast->scale(node, tower_integer)}; }
};

// Physical words that are read as bits: bit z of word i is virtual column virtual_start + i * word_bits + z.
struct Packed {
  std::size_t virtual_start = 0;
  std::size_t virtual_count = 0;
  std::size_t physical_start = 0;
  std::size_t physical_count = 0;
  std::size_t word_bits = 0;

  // The bits of word i; an i at or past physical_count is a bug of the caller.
  [[nodiscard]] ColRange bits(std::size_t i) const;
  [[nodiscard]] ColRange all_bits() const { return {virtual_start, virtual_count}; }

  bool operator==(const Packed&) const = default;
};

struct CircuitDeclaration {
  TableDef table{};
  std::vector<ChipletDef> groups{};  // the tables that share its buses
  std::size_t num_public_inputs = 0;
  std::uint64_t num_rows = 0;
};

inline Result<ChipletDef> compile_chiplet_def(CircuitDeclaration declaration) {
  return compile_chiplet_def(std::move(declaration.table));
}

// No declaration fails by itself: build() reports the first fault.
class CircuitBuilder {
 public:
  static Result<CircuitBuilder> create(std::string name, std::uint64_t num_rows);

  // Physical columns read whole. Consecutive calls of one type make one expander entry.
  ColRange columns(std::size_t count, ColumnType type);
  std::size_t column(ColumnType type) { return columns(1, type).start; }
  // Physical words of B8 to B64 read as bits.
  Packed packed(std::size_t count, ColumnType type = ColumnType::B32);
  // The physical columns [physical_start, physical_start + count) once more, read whole.
  ColRange reuse_pass_through(std::size_t physical_start, std::size_t count);
  ColRange words(const Packed& group) { return reuse_pass_through(group.physical_start, group.physical_count); }

  [[nodiscard]] std::uint64_t num_rows() const { return num_rows_; }
  [[nodiscard]] std::size_t physical_width() const { return table_->column_layout.size(); }
  [[nodiscard]] std::size_t virtual_width() const { return table_->num_columns; }

  // Cells are shared leaves; every constant and sum is a new node.
  ConstraintAst& ast() { return table_->constraint_ast; }
  ExprRef cell(std::size_t column, bool next_row = false) { return {&ast(), ast().cell(column, next_row)}; }
  ExprRef next(std::size_t column) { return cell(column, true); }
  std::vector<ExprRef> column_cells(ColRange range, bool next_row = false);
  ExprRef constant(const TowerB256& value) { return {&ast(), ast().constant(value)}; }
  ExprRef constant(std::uint64_t tower_integer) { return {&ast(), ast().constant(tower_integer)}; }
  ExprRef sum(std::span<const ExprRef> terms);

  void assert_zero(ExprRef value, std::string label = {}) { ast().add_root(value.node, std::move(label)); }
  // x * x + x = 0.
  void assert_boolean(ExprRef x) { assert_zero(x * x + x, "boolean"); }
  // `word` has the tower coordinates `bits`, in the shape of bit_packing.
  void assert_packing(ExprRef word, std::span<const ExprRef> bits);

  void pin(std::size_t column, FixedShape shape) { table_->fixed_columns.push_back({std::move(shape), column}); }
  PublicInputTarget add_public_input() { return {num_public_inputs_++}; }
  void add_boundary(std::size_t column, std::uint64_t row, const BoundaryTarget& target) {
    table_->boundary_constraints.push_back({target, column, row});
  }
  void add_bus(std::string bus_id, PermutationCheckSpec spec) {
    table_->permutation_checks.push_back({std::move(bus_id), std::move(spec)});
  }

  // Copies a chiplet's columns, constraints, pins and boundaries into this table, with the hint by which its kernel is
  // found, and returns its columns. Its endpoints are left out: this table reads the chiplet's cells directly.
  ColRange inline_chiplet(ChipletDef chiplet);

  // A table whose endpoints take part in this circuit's rules across endpoints. Returns its index.
  std::size_t add_group(ChipletDef group);
  // Reserves the bus ids that begin with name + "::" for the groups [first_group, end_group).
  void add_namespace(std::string name, std::size_t first_group, std::size_t end_group);

  Result<CircuitDeclaration> build() &&;

 private:
  struct Namespace {
    std::string prefix;
    std::size_t first_group;
    std::size_t end_group;
  };

  CircuitBuilder(std::string name, std::uint64_t num_rows);

  ColRange declare(std::size_t physical_count, ColumnType type, std::size_t virtual_count);
  void flush_run();
  void declare_columns_of(const ChipletDef& chiplet);
  [[nodiscard]] Result<void> check_table() const;
  [[nodiscard]] Result<void> check_namespaces() const;
  [[nodiscard]] Result<void> check_buses() const;

  std::unique_ptr<TableDef> table_;  // on the heap, so that moving the builder leaves every ExprRef valid
  std::uint64_t num_rows_;
  std::size_t num_public_inputs_ = 0;
  VirtualExpanderBuilder expander_;
  std::optional<ColumnType> run_type_;  // the last whole columns, not yet handed to the expander
  std::size_t run_count_ = 0;
  std::vector<ChipletDef> groups_;
  std::vector<Namespace> namespaces_;
};

}  // namespace zorvek
