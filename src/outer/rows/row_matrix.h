// Some polynomials of degree below k, one a row, by their coefficients in the novel basis or by their values at k
// consecutive points omega(first), omega(first + 1), ... (encoding/additive_ntt.h); `first` is a multiple of k.
//
// The cells are stored column by column. All rows then meet each twiddle together, and a column, which is what gets
// hashed, opened and combined, is contiguous.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/secret.h"
#include "field/b256.h"
#include "outer/rows/tower_lanes.h"

namespace zorvek {

// A cell is a `B256` or its `TowerLanes`; those serve only for points below `LaneTwiddle::POINTS`.
template <class Cell>
class BasicRowMatrix {
 public:
  // All zero. `length`, k, is a power of two, and at least 2.
  BasicRowMatrix(std::size_t rows, std::size_t length);

  std::size_t rows() const { return rows_; }
  std::size_t length() const { return length_; }

  Cell& at(std::size_t row, std::size_t position) { return cells_[position * rows_ + row]; }
  const Cell& at(std::size_t row, std::size_t position) const { return cells_[position * rows_ + row]; }

  // `count` columns, one after the other.
  std::span<const Cell> columns(std::size_t position, std::size_t count = 1) const {
    return std::span(cells_).subspan(position * rows_, count * rows_);
  }

  // From the values at the points from 0 on, to coefficients.
  void interpolate()
    requires std::same_as<Cell, B256>;

  // Becomes the values, at the points from `first` on, of a matrix of the same size, which may be this one.
  void evaluate(const BasicRowMatrix& coefficients, std::uint64_t first);

  // The same, but only the columns of these points (ascending, and among the k) are worked out.
  void evaluate_at(const BasicRowMatrix& coefficients, std::uint64_t first, std::span<const std::uint64_t> points);

 private:
  std::size_t rows_;
  std::size_t length_;
  SecretVector<Cell> cells_;
};

using RowMatrix = BasicRowMatrix<B256>;

BasicRowMatrix<TowerLanes> to_tower_lanes(const RowMatrix& matrix);

}  // namespace zorvek
