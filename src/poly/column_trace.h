// Witness traces: typed columns of 2^num_vars cells each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bits.h"
#include "base/error.h"
#include "base/secret.h"
#include "field/b128.h"
#include "field/column_type.h"

namespace zorvek {

// A view of one column's cells, each in the basis of its own field. The data may lie at any address, and a `Bit` cell
// is a byte of which only the low bit counts.
struct ColumnBuffer {
  ColumnType type = ColumnType::Bit;
  const std::uint8_t* data = nullptr;
  std::size_t rows = 0;

  // A view of `cells`, whose size must be that of `type`.
  template <class Cell>
  static ColumnBuffer of(ColumnType type, std::span<const Cell> cells) {
    return {type, reinterpret_cast<const std::uint8_t*>(cells.data()), cells.size()};
  }

  // The stored bytes of a cell, as a `Cell` of the column's width. Unchecked.
  template <class Cell>
  [[nodiscard]] Cell load(std::size_t row) const {
    return load_unaligned<Cell>(data + row * sizeof(Cell));
  }

  // A cell as an element of `B128`.
  [[nodiscard]] B128 lifted(std::size_t row) const;

  // out[i] = lifted(first_row + i).
  void lift_rows(std::size_t first_row, std::span<B128> out) const;

  // The tower coordinates of a cell of at most 64 bits.
  [[nodiscard]] std::uint64_t tower_word(std::size_t row) const;

  // The same cells: the same type, address and length.
  bool operator==(const ColumnBuffer&) const = default;
};

// The witness of one table. Its columns view the host's memory.
class ColumnTrace {
 public:
  // A trace without columns, unless 2^num_vars is no row count.
  static Result<ColumnTrace> empty(std::uint64_t num_vars);

  ColumnTrace(ColumnTrace&&) = default;
  ColumnTrace& operator=(ColumnTrace&&) = default;

  // Appends a view. The cells must outlive the trace.
  Result<void> push_column(const ColumnBuffer& column);

  [[nodiscard]] std::span<const ColumnBuffer> columns() const { return columns_; }
  [[nodiscard]] std::size_t num_vars() const { return num_vars_; }
  [[nodiscard]] std::size_t num_rows() const { return pow2(num_vars_); }

 private:
  explicit ColumnTrace(std::size_t num_vars) : num_vars_(num_vars) {}

  std::size_t num_vars_;
  SecretVector<ColumnBuffer> columns_;
};

}  // namespace zorvek
