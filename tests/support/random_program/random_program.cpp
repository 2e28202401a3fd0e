/*
 * Turns bytes or a seed into a random statement with its witness and configuration. some_statement
 * first gives the tables their columns, then adds buses across them, and then writes constraints
 * and boundaries table by table from the cells. Changes to the stored bits and declared types come
 * last, and make_statement copies the drafts into the result. The last table is the main one.
 */
#include "support/random_program.h"

#include <algorithm>

#include "base/text.h"
#include "support/random_program/choices.h"

namespace zorvek::test {
namespace random_program {
namespace {

std::size_t some_num_vars(Choices& choose, std::size_t max_vars) {
  if (choose.one_in(24)) return choose.between(max_vars - std::min<std::size_t>(max_vars, 3), max_vars);
  return std::min(max_vars, choose.one_in(6) ? choose.between(8, 10) : choose.below(8));
}

// A fold round cannot bind more variables than the largest polynomial has.
ProverConfig some_config(Choices& choose, std::size_t largest_vars) {
  const bool zk = choose.one_in(2);
  if (largest_vars >= 4 && choose.one_in(12)) {
    // These configurations fold up to 4 variables at once, hence the bound on largest_vars above.
    return choose.among({config_100_bits(zk), config_128_bits(zk), johnson_config(zk)});
  }
  const std::size_t arity = choose.between(1, zk ? 4 : std::min<std::size_t>(largest_vars, 4));
  return {.num_queries = choose.between(0, 20),
          .outer_queries = choose.between(1, 20),
          .zero_knowledge = zk,
          .log_inv_rate = choose.between(1, 2),
          .fold_arity_log = arity,
          .early_stop_vars = choose.one_in(16) ? 64 : choose.between(arity - 1, 8)};
}

// Only the low bit of a Bit cell counts.
void soil_bit_cells(Choices& choose, TableDraft& table) {
  for (std::size_t column = 0; column < table.witness.num_columns(); ++column) {
    if (table.def.column_layout[column] != ColumnType::Bit) continue;
    // Sets random bits above the lowest: a cell of 1 with 0xA4 becomes 0xA5 and still counts as 1.
    for (std::uint8_t& cell : table.witness.bytes(column)) cell |= choose.random.word() & 0xFE;
  }
}

// Without an expander a witness column may be narrower than its place in the layout.
void widen_layout(Choices& choose, TableDef& table) {
  for (std::size_t column = 0; column < table.num_columns; ++column) {
    table.virtual_column_layout[column] = table.column_layout[column] = choose.type(table.column_layout[column]);
  }
}

// Nothing ties the declared virtual types to the cells. They choose the skip's lanes.
void declare_bits(TableDef& table) {
  const PinIndex pins(table.fixed_columns);
  for (std::size_t column = 0; column < table.num_columns; ++column) {
    if (pins.find(column) == nullptr) table.virtual_column_layout[column] = ColumnType::Bit;
  }
}

Statement some_statement(Choices choose, std::size_t max_vars) {
  std::deque<TableDraft> tables;
  for (std::size_t left = choose.among<std::size_t>({1, 1, 1, 2, 2, 3, 4}); left > 0; --left) {
    const std::size_t num_vars = some_num_vars(choose, max_vars);
    add_columns(choose, tables.emplace_back(fill("table{}", left), num_vars, !choose.one_in(4)));
  }
  // A single cell would make largest_vars 0 if no other table were larger, and some_config needs
  // at least 1 to draw a fold arity. A second column gives 2 cells, hence 1 variable.
  if (tables.back().witness.num_columns() * tables.back().rows() == 1) tables.back().column(Cells(1));
  for (std::size_t left = choose.among<std::size_t>({0, 0, 1, 1, 2, 4}); left > 0; --left) {
    // The count in the name keeps the names distinct, while the drawn number before it varies how
    // they sort.
    add_bus(choose, tables, fill("bus{}.{}", choose.below(3), left));
  }

  std::vector<const TableDraft*> finished;
  std::size_t largest_vars = 0;
  for (TableDraft& table : tables) {
    add_constraints(choose, table);
    for (std::size_t left = choose.among<std::size_t>({0, 0, 1, 2, 6}); left > 0; --left) {
      const std::size_t column = choose.below(table.width());
      const std::size_t row = choose.among<std::size_t>({0, table.rows() - 1, choose.below(table.rows())});
      // make_statement takes public inputs from the main table alone, so other tables get constant
      // targets.
      table.add_boundary(column, row, &table == &tables.back() && choose.one_in(2));
    }
    // The order matters. Soiling finds Bit columns by the layout, which widening changes, and
    // widening rewrites the virtual types, so declare_bits must follow it.
    if (choose.one_in(8)) soil_bit_cells(choose, table);
    if (!table.has_expander() && choose.one_in(6)) widen_layout(choose, table.def);
    if (choose.one_in(12)) declare_bits(table.def);
    choose.shuffle(table.def.fixed_columns);
    finished.push_back(&table);
    // Counts physical columns, not virtual ones: 8 rows of 3 columns are 24 cells, hence 5
    // variables.
    largest_vars = std::max(largest_vars, ceil_log2(table.rows() * table.witness.num_columns()));
  }
  return make_statement(finished, some_config(choose, largest_vars));
}

}  // namespace
}  // namespace random_program

Statement random_statement(std::span<const std::uint8_t> bytes, std::size_t max_vars) {
  return random_program::some_statement(random_program::Choices(bytes), max_vars);
}

Statement random_statement(std::uint64_t seed, std::size_t max_vars) {
  return random_statement(Random(seed).bytes(8), max_vars);
}

}  // namespace zorvek::test
