// Witness columns that a test owns and fills.
//
//   TableWitness table(program.main.column_layout, 1024);  // all zero
//   table.set_tower(0, row, 0xDEADBEEF);                   // the word whose expanded bits are those of this integer
//   table.cells<B32>(1)[row] = a * b;
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "field/column_type.h"
#include "field/tower.h"
#include "poly/column_trace.h"
#include "zorvek.h"

namespace zorvek::test {

class TableWitness {
 public:
  TableWitness() = default;
  TableWitness(std::span<const ColumnType> layout, std::size_t num_rows);

  // Each appends a column and returns its index: zeros, or a copy of cells as the host stores them.
  std::size_t add_column(ColumnType type);
  std::size_t add_column(ColumnType type, std::span<const std::uint8_t> bytes);
  template <CellType F>
  std::size_t add_column(const std::vector<F>& values) {
    return add_column(COLUMN_TYPE_OF<F>,
                      {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(F)});
  }

  std::size_t num_rows() const { return num_rows_; }
  std::size_t num_columns() const { return columns_.size(); }

  // The stored cells of a column, whose type must be F.
  template <CellType F>
  std::span<F> cells(std::size_t column) {
    return {reinterpret_cast<F*>(typed_bytes(column, COLUMN_TYPE_OF<F>)), num_rows_};
  }
  std::span<std::uint8_t> bytes(std::size_t column) { return columns_.at(column).bytes; }
  ColumnBuffer view(std::size_t column) const;

  // A cell by its tower coordinates, which are what bundles hold and expanders read. The value must fit the column.
  void set_tower(std::size_t column, std::size_t row, const TowerB256& value);
  void set_tower(std::size_t column, std::size_t row, std::uint64_t value) {
    set_tower(column, row, TowerB256::from_integer(value));
  }
  TowerB256 tower(std::size_t column, std::size_t row) const;

  // Views for the prover's stages and for the C interface. They live as long as the columns do.
  ColumnTrace trace() const;
  std::vector<WitnessColumn> records() const;

 private:
  struct Column {
    ColumnType type;
    std::vector<std::uint8_t> bytes;
  };

  std::uint8_t* typed_bytes(std::size_t column, ColumnType type);

  std::size_t num_rows_ = 0;
  std::vector<Column> columns_;
};

struct StatementWitness {
  TableWitness main;
  std::vector<TableWitness> chiplets;  // in the order of the program's chiplet_defs

  std::vector<ColumnTrace> chiplet_traces() const;
};

}  // namespace zorvek::test
