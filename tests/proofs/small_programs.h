// Small statements that hold, each made to show one feature of the program model. No expression here has two operands
// that both add nodes: the order of those is the compiler's, and a proof's bytes depend on it.
#pragma once

#include <algorithm>
#include <utility>

#include "support/table_draft.h"

namespace zorvek::test {

inline TowerB256 integer(std::uint64_t value) { return TowerB256::from_integer(value); }

inline Cells cells_by_row(std::size_t rows, const auto& value_of_row) {
  Cells cells;
  for (std::size_t row = 0; row < rows; ++row) cells.push_back(integer(value_of_row(row)));
  return cells;
}

class SmallTable : public TableDraft {
 public:
  SmallTable(std::string name, std::size_t num_vars, bool has_expander = true)
      : TableDraft(std::move(name), num_vars, has_expander), random_(num_vars) {}

  Cells noise(ColumnType type) { return random_cells(random_, type, rows()); }
  std::size_t free_column(ColumnType type) { return column(type, noise(type)); }

  // A new column for x(row) y(row + 1).
  std::size_t define_product(std::size_t x, std::size_t y) {
    const ExprRef left = cell(x);
    return define(left * next(y));
  }

  // A new column for a product of `degree` sums of two cells.
  void define_power(ColumnType type, std::size_t degree) {
    const ExprRef shared = next(free_column(type));
    ExprRef product = shared + cell(free_column(type));
    for (std::size_t i = 1; i < degree; ++i) product = product * (shared + cell(free_column(type)));
    define(product);
  }

  Statement alone() const { return make_statement({this}, quick_config(false)); }

 private:
  Random random_;
};

inline Statement every_column_type(std::size_t num_vars, bool has_expander = false) {
  SmallTable table("types", num_vars, has_expander);
  for (const ColumnType type : COLUMN_TYPES) {
    const std::size_t x = table.free_column(type), y = table.free_column(type);
    table.add_boundary(table.define_product(x, y), table.rows() - 1, true);
    table.add_boundary(x, 0);
  }
  return table.alone();
}

inline Statement of_degree(std::size_t degree, std::size_t num_vars, ColumnType type) {
  SmallTable table("degree", num_vars);
  table.define_power(type, degree);
  return table.alone();
}

inline Statement without_constraints(std::size_t num_vars, std::size_t columns, ColumnType type) {
  SmallTable table("free", num_vars);
  while (table.width() < columns) table.free_column(type);
  return table.alone();
}

inline Statement every_node() {
  SmallTable table("nodes", 3);
  const ExprRef x = table.cell(table.free_column(ColumnType::B16)), y = table.next(table.free_column(ColumnType::B64));
  const ExprRef product = x * y, shifted = product + table.constant({{3, 5, 0, 0}}), nothing = table.sum({});
  table.ast().mul(product.node, product.node);  // unreachable
  const ExprRef sum = table.sum({x.node, shifted.node, nothing.node, x.node, product.scaled(0x1234).node});
  const ExprRef zero = sum + table.cell(table.define(sum));
  table.assert_zero(zero.scaled({{1, 2, 3, 4}}));
  table.assert_zero(zero);
  table.assert_zero(nothing);
  table.define(nothing * x + y);
  return table.alone();
}

// The shapes from `first` on come first, so that each can be column 0.
inline Statement every_shape(std::size_t num_vars, FixedShapeKind first) {
  SmallTable table("shapes", num_vars);
  CustomShape custom{std::vector<std::uint8_t>(num_vars)};
  custom.custom_bits[0] = custom.custom_bits[2] = 1;
  const Cells three{integer(7), integer(0), integer(0x1FF)};
  std::vector<FixedShape> shapes{FirstRowShape{},
                                 LastRowShape{},
                                 custom,
                                 PeriodicShape{{integer(1), integer(9)}, 2},
                                 SparseShape{{{table.rows() - 1, integer(5)}, {2, integer(6)}}},
                                 DenseShape{table.noise(ColumnType::B16)},
                                 CadenceShape{three, 3, table.rows() / 3 - 1, 1},
                                 SegmentsShape{{{three, 3, 2, 0}, {{integer(4)}, 1, 5, 6}, {three, 3, 1, 13}}}};
  std::ranges::rotate(shapes, shapes.begin() + std::to_underlying(first));
  for (const FixedShape& shape : shapes) {
    const std::size_t pinned = table.pinned(is_substituted(shape) ? ColumnType::Bit : ColumnType::B16, shape);
    table.define_product(pinned, table.free_column(ColumnType::B32));
  }
  return table.alone();
}

// Words of every width, read as bits, then whole, and one of each pair as bits again.
inline Statement every_expander_entry(std::size_t num_vars) {
  SmallTable table("entries", num_vars);
  const std::size_t control = table.add(ExpansionKind::ControlBits, ColumnType::Bit, table.noise(ColumnType::Bit));
  for (const ColumnType type : {ColumnType::B8, ColumnType::B16, ColumnType::B32, ColumnType::B64}) {
    const std::size_t width = column_type_bits(type), bits = table.bits(type, table.noise(type));
    table.bits(type, table.noise(type));
    table.bits(type, table.noise(type));
    const std::size_t words = table.reuse(ExpansionKind::ReusePassThrough, table.physical(bits), 2);
    const std::size_t again = table.reuse(ExpansionKind::ReuseExpandBits, table.physical(bits) + 2);

    std::vector<NodeId> first_word;
    for (std::size_t i = 0; i < width; ++i) first_word.push_back(table.cell(bits + i).node);
    bit_packing(table.ast(), table.cell(words).node, first_word);
    for (std::size_t i = 0; i < width; ++i) {
      const ExprRef once = table.cell(bits + 2 * width + i);
      table.assert_zero(once + table.cell(again + i));
    }
    table.define_product(control, words + 1);
    table.define_product(again + 1, bits + 2 * width + 1);
  }
  return table.alone();
}

// More cells of each type than one 128-bit unit holds.
inline Statement many_narrow_columns() {
  SmallTable table("narrow", 3);
  for (const ColumnType type : std::span(COLUMN_TYPES).first(5)) {
    const std::size_t first = table.width();
    while (table.width() - first < 128 / column_type_bits(type) + 2) table.free_column(type);
    table.define_product(first, table.width() - 1);
  }
  return table.alone();
}

inline Statement long_chain(std::size_t links) {
  SmallTable table("chain", 2);
  const ExprRef x = table.cell(table.free_column(ColumnType::B32)), y = table.next(table.free_column(ColumnType::B32));
  ExprRef chain = x * y;
  for (std::size_t i = 0; i < links; ++i) chain = chain + (i % 3 == 0 ? x : y);
  table.define(chain);
  return table.alone();
}

inline Statement constant_keys() {
  SmallTable table("constants", 3);
  table.free_column(ColumnType::B32);
  for (int i = 0; i < 2; ++i) table.add_endpoint("constant", {.sources = {{ConstantKey{1, 2}}}});
  table.add_endpoint("empty", {});  // an even number of rows
  return table.alone();
}

// A chiplet and a main table, of any heights from 4 rows, that share a bus of each kind over their first rows. From
// degree 3 on their Permutation endpoints pair up.
struct JoinedTables {
  JoinedTables(std::size_t chiplet_vars, std::size_t main_vars, std::size_t degree)
      : chiplet("chiplet", chiplet_vars),
        main("main", main_vars),
        shared_rows(pow2(std::min(chiplet_vars, main_vars))) {
    for (SmallTable* table : {&chiplet, &main}) {
      table->define_power(ColumnType::Bit, degree);
      add_endpoints(*table, table == &main);
    }
  }

  Statement statement() const { return make_statement({&chiplet, &main}, quick_config(false)); }

  SmallTable chiplet, main;
  std::size_t shared_rows;
  // The key columns of the main table.
  std::size_t permuted = 0, looked_up = 0, ordered = 0, received = 0;

 private:
  void add_endpoints(SmallTable& table, bool is_main) {
    const auto column = [&](const auto& value) {
      return table.column(ColumnType::B32, cells_by_row(table.rows(), value));
    };
    const auto every = [&](std::size_t offset, std::size_t stride) {
      Cells values(stride);
      values[offset] = integer(1);
      return table.pinned(ColumnType::Bit, CadenceShape{values, stride, shared_rows / stride, 0});
    };
    const std::size_t selector = every(0, 1), even = every(0, 2), odd = every(1, 2);

    permuted = column([&](std::size_t row) { return is_main ? row ^ (shared_rows - 1) : row; });
    table.add_endpoint("permutation", {.selector = selector, .sources = {{ColumnKey{permuted}}, {ConstantKey{7, 9}}}});

    looked_up = column([](std::size_t row) { return 3 * row; });
    table.add_endpoint("lookup", {.selector = selector, .sources = {{ColumnKey{looked_up}}}, .kind = BusKind::Lookup});

    // The main table asks on the even rows, and the chiplet answers on the odd ones.
    ordered = column([](std::size_t row) { return 100 + row / 2; });
    const EmitRankKey rank{is_main ? EmitSide::Request : EmitSide::Response};
    table.add_endpoint("ordered", {.selector = is_main ? even : odd, .sources = {{rank}, {ColumnKey{ordered}}}});

    // What an even row sends, the next one receives.
    received = column([&](std::size_t row) { return row / 2 + (is_main ? 5000 : 0); });
    table.add_endpoint("paired", {.selector = even, .recv_selector = odd, .sources = {{ColumnKey{received}}}});

    // One table spells out in columns what the other takes from its row index.
    PermutationCheckSpec clocked{selector, {}, {{RowIndexLeBytesKey{1}}, {RowIndexByteKey{1}}, {PhaseColumnKey{odd}}}};
    if (is_main) {
      const std::size_t low = column([](std::size_t row) { return row % 256; });
      clocked.sources = {{ColumnsKey{{low, column([](std::size_t row) { return row / 256; }), odd}}}};
    }
    table.add_endpoint("clocked", clocked);

    // Equal endpoints cancel.
    for (int i = 0; i < 2; ++i) table.add_endpoint("unselected", {.sources = {{ColumnKey{odd}}}});
  }
};

}  // namespace zorvek::test
