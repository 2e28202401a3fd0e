/*
 * Stores each column as raw bytes in the cell layout of its type, with one row count for all of
 * them. Tower coordinates are converted to stored cells on the way in and back on the way out.
 * Traces and records are then made from the stored columns for the prover's stages and the C
 * interface.
 */
#include "support/table_witness.h"

#include <bit>
#include <utility>

#include "base/check.h"

namespace zorvek::test {

TableWitness::TableWitness(std::span<const ColumnType> layout, std::size_t num_rows) : num_rows_(num_rows) {
  for (const ColumnType type : layout) add_column(type);
}

std::size_t TableWitness::add_column(ColumnType type) {
  columns_.push_back({type, std::vector<std::uint8_t>(num_rows_ * element_size(type))});
  return columns_.size() - 1;
}

std::size_t TableWitness::add_column(ColumnType type, std::span<const std::uint8_t> bytes) {
  // A table without a height takes it from these bytes: 64 bytes of B32 give 16 rows. 66 bytes
  // also round down to 16, and then fail the check.
  if (num_rows_ == 0) num_rows_ = bytes.size() / element_size(type);
  ZORVEK_CHECK(bytes.size() == num_rows_ * element_size(type), "the columns of a table have one height");
  columns_.push_back({type, {bytes.begin(), bytes.end()}});
  return columns_.size() - 1;
}

std::uint8_t* TableWitness::typed_bytes(std::size_t column, ColumnType type) {
  ZORVEK_CHECK(columns_.at(column).type == type, "the column has another type");
  return columns_[column].bytes.data();
}

ColumnBuffer TableWitness::view(std::size_t column) const {
  return {columns_.at(column).type, columns_[column].bytes.data(), num_rows_};
}

void TableWitness::set_tower(std::size_t column, std::size_t row, const TowerB256& value) {
  const ColumnType type = columns_.at(column).type;
  ZORVEK_CHECK(row < num_rows_, "the row is outside the table");
  // This has to come before the casts below, which would silently drop the high bits of a value
  // that is too wide.
  ZORVEK_CHECK(value.in_subfield(column_type_bits(type)), "the value is outside the column's field");
  visit_cell_type(type, [&]<typename F>(std::type_identity<F>) {
    F& cell = cells<F>(column)[row];
    if constexpr (std::same_as<F, Bit>) {
      cell = {static_cast<std::uint8_t>(value.words[0])};
    } else if constexpr (std::same_as<F, B128>) {
      cell = from_tower(value.lo());
    } else {
      cell = lane_from_tower<F>(static_cast<typename F::Word>(value.words[0]));
    }
  });
}

TowerB256 TableWitness::tower(std::size_t column, std::size_t row) const {
  ZORVEK_CHECK(row < num_rows_, "the row is outside the table");
  const ColumnBuffer buffer = view(column);
  // A B128 cell needs two words, so it becomes the lower half of the tower value; the narrower
  // ones fit in one integer.
  if (buffer.type == ColumnType::B128) return TowerB256::from_halves(to_tower(buffer.lifted(row)), {});
  return TowerB256::from_integer(buffer.tower_word(row));
}

ColumnTrace TableWitness::trace() const {
  // This also rejects a table of no rows, as zero has no bit set. records has no such check and
  // passes on any height.
  ZORVEK_CHECK(std::has_single_bit(num_rows_), "the height of a trace is a power of two");
  ColumnTrace trace = ColumnTrace::empty(log2_exact(num_rows_)).value();
  for (std::size_t column = 0; column < columns_.size(); ++column) trace.push_column(view(column)).value();
  return trace;
}

std::vector<WitnessColumn> TableWitness::records() const {
  std::vector<WitnessColumn> records;
  for (const Column& column : columns_) {
    records.push_back({std::to_underlying(column.type), num_rows_, column.bytes.data()});
  }
  return records;
}

std::vector<ColumnTrace> StatementWitness::chiplet_traces() const {
  std::vector<ColumnTrace> traces;
  for (const TableWitness& chiplet : chiplets) traces.push_back(chiplet.trace());
  return traces;
}

}  // namespace zorvek::test
