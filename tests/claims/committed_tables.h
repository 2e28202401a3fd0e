// Tables of random cells in a fold pool, each with a random claim point, and the plain definition of their claims.
#pragma once

#include <deque>
#include <numeric>
#include <utility>
#include <vector>

#include "commit/fold_pool.h"
#include "commit/source_sets.h"
#include "program/virtual_columns.h"
#include "skip/skip_weights.h"
#include "support/dense_sources.h"

namespace zorvek::test {

// What to build, not the data: CommittedTables draws the cells. The number of rows is 2^num_vars,
// and each helper plane has one B128 cell per row.
struct TableRecipe {
  std::size_t num_vars = 0;
  VirtualExpanderBuilder columns;
  std::size_t helper_planes = 0;
};

// Every type whole, every word as bits, and words that are read both ways and twice.
inline TableRecipe mixed_table(std::size_t num_vars, std::size_t helper_planes) {
  TableRecipe table{.num_vars = num_vars, .helper_planes = helper_planes};
  for (const ColumnType type : {ColumnType::B8, ColumnType::B16, ColumnType::B32, ColumnType::B64}) {
    table.columns.expand_bits(1, type);
  }
  for (const ColumnType type : COLUMN_TYPES) table.columns.pass_through(3, type);
  // The reuse entries read columns that exist already. They add virtual columns but no storage,
  // and add_table leaves them out of the trace layout.
  table.columns.control_bits(2).reuse_pass_through(1, 1).reuse_expand_bits(0, 1).reuse_expand_bits(7, 1);
  return table;
}

// There are no helper planes and no bit expansion. The column count may be zero, which gives a
// table without trace columns.
inline TableRecipe uniform_table(std::size_t num_vars, std::size_t columns, ColumnType type) {
  return {.num_vars = num_vars, .columns = VirtualExpanderBuilder().pass_through(columns, type)};
}

// Builds in a fixed order: first the tables, then the pool that gives their units a place, then
// the source sets that hold the committed words in those places. The members are public because
// tests go on drawing from the same generator and read the pool, the points and the sources
// directly.
class CommittedTables {
 public:
  // The first two members are set on construction, and add_table fills in the others. The virtual
  // columns are expanded from the trace, which in turn takes its columns from the cells.
  struct Table {
    RandomSources cells;
    ColumnTrace trace;
    ExpansionTable expansion{};
    VirtualColumns columns{};
    std::vector<B128> planes{};
    SkipPointWeights point{};
    std::vector<B256> row_weights{};  // eqw
  };

  CommittedTables(std::span<const TableRecipe> recipes, const ProverConfig& config) {
    std::vector<PoolInput> inputs;
    std::vector<const ColumnTrace*> traces;
    std::vector<std::span<const B128>> planes;
    for (const TableRecipe& recipe : recipes) {
      // The pointer and the span taken below refer into this table, so it must not move when later
      // tables are added.
      const Table& table = add_table(recipe, config.zero_knowledge);
      inputs.push_back({table.expansion, recipe.num_vars});
      traces.push_back(&table.trace);
      planes.emplace_back(table.planes);
    }
    pool = FoldPool::build(std::move(inputs), config).value();
    sources = split_trace_pieces(pool, traces, seeds(recipes.size())).value();
    const auto further = table_source_sets(pool, planes, seeds(recipes.size()), seeds(1)[0]).value();
    // PlacedUnit::shape indexes this combined list, so the trace pieces must come first and the
    // further sets after them.
    sources.insert(sources.end(), further.begin(), further.end());
  }

  // The committed words of a unit that has a slot of its own.
  std::vector<B128> words(const PlacedUnit& place) const {
    // The shape selects a source set and the slot one column in it, whose height is that set's own
    // row count.
    std::vector<B128> cells(pow2(sources[place.shape].log_rows()));
    sources[place.shape].read_b128(place.slot, 0, cells);
    return cells;
  }

  // sum_x eqw(x) f(x) for the column f of every slot, then sum_x eqw(x) f(x + 1) for the next-row slots.
  std::vector<B256> claimed_values(std::size_t t) const {
    const std::vector<B256>& eqw = tables[t].row_weights;
    std::vector<B256> values;
    std::vector<B256> next_values;
    for (std::size_t slot = 0; slot < pool.tables[t].expansion.total_slots; ++slot) {
      const std::vector<B128> f = slot_column(t, slot);
      B256 current = B256::zero();
      B256 next = B256::zero();
      for (std::size_t x = 0; x < f.size(); ++x) {
        current += eqw[x] * f[x];
        // The last row's next row is row 0. With four rows this sums eqw[0] f[1] + eqw[1] f[2] +
        // eqw[2] f[3] + eqw[3] f[0].
        next += eqw[x] * f[(x + 1) % f.size()];
      }
      values.push_back(current);
      // Next-row values are gathered in slot order and appended after the current values. A
      // flagged slot's value is therefore found at total_slots plus its index in slot_next_row.
      if (pool.tables[t].expansion.slot_next_row[slot].flag) next_values.push_back(next);
    }
    values.insert(values.end(), next_values.begin(), next_values.end());
    return values;
  }

  Random random{1};
  // A deque keeps references to its elements valid while it grows at the end, and the constructor
  // relies on that.
  std::deque<Table> tables;
  FoldPool pool;
  std::vector<ColumnSourceSet> sources;

 private:
  std::vector<Seed> seeds(std::size_t count) {
    std::vector<Seed> list(count);
    for (Seed& seed : list) random.fill(seed);
    return list;
  }

  // Tables of 32 rows or more get a skip point.
  const Table& add_table(const TableRecipe& recipe, bool zero_knowledge) {
    const std::size_t n = recipe.num_vars;
    const VirtualExpander expander = recipe.columns.build().value();
    Table& table = tables.emplace_back(RandomSources(n, random), ColumnTrace::empty(n).value());
    std::vector<ColumnType> layout;
    for (const ExpansionEntry& entry : expander.entry_list()) {
      // An entry with a count of three adds three physical columns of its type. The trace and the
      // expansion table both follow this layout, so they number the columns alike.
      if (!entry.is_reuse()) layout.insert(layout.end(), entry.count, entry.storage);
    }
    for (const ColumnType type : layout) table.trace.push_column(table.cells.cells(type)).value();
    table.columns = expand_virtual_columns(expander, table.trace).value();
    table.planes = random.vector<B128>(recipe.helper_planes << n);

    std::vector<std::uint8_t> next_row(table.columns.size());
    // Flags start at column 2 and come 20 or 21 columns apart, so most units have none and the
    // flagged positions vary. A table of two columns or fewer gets no flag.
    for (std::size_t column = 2; column < next_row.size(); column += 20 + random.below(2)) next_row[column] = 1;
    table.expansion =
        build_expansion_table(layout, expander.entry_list(), zero_knowledge ? 1 : 0, recipe.helper_planes, next_row)
            .value();

    // With a skip the point has three coordinates fewer: 6 variables take 3 random elements
    // instead of 6.
    const SkipPlan plan = n < 5 ? SkipPlan{} : SkipPlan{4, 2, SkipLane::B8};
    table.point = skip_point_weights(plan, random.vector<B256>(plan.skips() ? n - 3 : n)).value();
    // The weights are written out row by row, so the expected claims need nothing but a plain sum.
    for (std::size_t row = 0; row < pow2(n); ++row) table.row_weights.push_back(table.point.row_weight(row));
    return table;
  }

  // A virtual column; else the committed words of a mask or a helper plane, or one tower bit of them.
  std::vector<B128> slot_column(std::size_t t, std::size_t slot) const {
    std::vector<B128> column;
    if (slot < tables[t].columns.size()) {
      const PolyVariant& source = tables[t].columns[slot];
      // The low half holds the whole value, since virtual columns are no wider than 128 bits.
      for (std::size_t row = 0; row < source.row_count(); ++row) column.push_back(source.value_at(row).lo);
      return column;
    }
    const std::vector<ExpansionUnit>& units = pool.tables[t].expansion.units;
    // Walks back from the last unit to the one whose first slot is not above the wanted slot. This
    // needs the units in ascending order of first slot.
    std::size_t u = units.size() - 1;
    while (units[u].slots[0] > slot) --u;
    column = words(pool.tables[t].units[u].value());
    if (units[u].storage == ColumnType::B128) return column;
    // The slots of a narrow unit are bits in the tower basis, so the words are converted before a
    // bit is picked. The coordinates are a separate copy, which lets the loop overwrite the column
    // in place.
    std::vector<TowerB128> coordinates(column.size());
    to_tower(column, coordinates);
    for (std::size_t row = 0; row < column.size(); ++row) {
      column[row] = coordinates[row].bit(slot - units[u].slots[0]) ? B128::one() : B128::zero();
    }
    return column;
  }
};

}  // namespace zorvek::test
