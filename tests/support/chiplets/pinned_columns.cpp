/*
 * Turns the fixed shapes of a table into values and stores them in a witness. A shape is first
 * expanded to one value per row, then its virtual column is mapped to a physical column, or to one
 * bit of a packed word, and the rows are written there. Shapes are read at the time of filling, so
 * `set_cadence_counts` has to run before the witness is made.
 */
#include "support/chiplets/pinned_columns.h"

#include <algorithm>
#include <optional>

#include "base/check.h"
#include "base/overloaded.h"

namespace zorvek::test {
namespace {

// Where a virtual column is stored.
struct Storage {
  std::size_t column = 0;
  std::optional<std::size_t> bit{};
};

Storage storage_of(const TableDef& table, std::size_t column) {
  // Without an expander, virtual and physical columns are the same.
  if (!table.virtual_expander) return {column};
  for (const ExpansionEntry& entry : table.virtual_expander->entry_list()) {
    if (column >= entry.virtual_count()) {
      column -= entry.virtual_count();
    } else if (entry.reads_bits()) {
      // `column` is now relative to this entry. In an entry of 32-bit words, column 37 is bit 5 of
      // the entry's second word.
      const std::size_t width = column_type_bits(entry.storage);
      return {entry.phy_col_start + column / width, column % width};
    } else {
      return {entry.phy_col_start + column};
    }
  }
  ZORVEK_CHECK(false, "the pinned column is outside the table");
  return {};
}

}  // namespace

std::vector<TowerB256> shape_values(const FixedShape& shape, std::size_t num_rows) {
  std::vector<TowerB256> rows(num_rows);
  const auto write_segment = [&](const Segment& segment) {
    // `values` needs one value per step of the stride. Origin 2, stride 2 and count 3 fill rows 2
    // to 7, and a segment that runs past the table throws.
    for (std::size_t i = 0; i < segment.count * segment.stride; ++i) {
      rows.at(segment.origin + i) = segment.values.at(i % segment.stride);
    }
  };
  const Overloaded write{
      [&](const FirstRowShape&) { std::fill(rows.begin(), rows.end() - 1, TowerB256::one()); },
      [&](const LastRowShape&) { rows.front() = TowerB256::one(); },
      [&](const CustomShape& custom) {
        std::size_t row = 0;
        // The bits spell the row number, lowest first: 1, 0, 1 gives row 5.
        for (std::size_t k = 0; k < custom.custom_bits.size(); ++k) row |= std::size_t{custom.custom_bits[k] & 1U} << k;
        rows.at(row) = TowerB256::one();
      },
      [&](const PeriodicShape& periodic) {
        for (std::size_t row = 0; row < num_rows; ++row) rows[row] = periodic.values.at(row % periodic.period);
      },
      [&](const SparseShape& sparse) {
        for (const auto& [row, value] : sparse.entries) rows.at(row) = value;
      },
      [&](const DenseShape& dense) {
        for (std::size_t row = 0; row < num_rows; ++row) rows[row] = dense.values.at(row);
      },
      write_segment,
      [&](const SegmentsShape& list) { std::ranges::for_each(list.segments, write_segment); },
  };
  std::visit(write, shape);
  return rows;
}

void fill_pinned_columns(const TableDef& table, TableWitness& witness) {
  for (const auto& [shape, virtual_column] : table.fixed_columns) {
    const auto [column, bit] = storage_of(table, virtual_column);
    const std::vector<TowerB256> values = shape_values(shape, witness.num_rows());
    for (std::size_t row = 0; row < values.size(); ++row) {
      if (!bit) {
        witness.set_tower(column, row, values[row]);
      } else if (const TowerB256 word = witness.tower(column, row); word.bit(*bit) != values[row].is_one()) {
        // Addition in the tower field is XOR, so adding the unit flips this one bit and keeps the
        // other bits of the word. It is done just when the bit differs, so filling twice changes
        // nothing.
        witness.set_tower(column, row, word + TowerB256::unit(*bit));
      }
    }
  }
}

TableWitness pinned_witness(const TableDef& table, std::size_t num_rows) {
  TableWitness witness(table.column_layout, num_rows);
  fill_pinned_columns(table, witness);
  return witness;
}

void set_cadence_counts(TableDef& table, std::size_t count) {
  for (FixedColumn& pin : table.fixed_columns) {
    // Values and stride stay, so the pattern is repeated more or fewer times.
    if (auto* cadence = std::get_if<CadenceShape>(&pin.shape)) cadence->count = count;
  }
}

}  // namespace zorvek::test
