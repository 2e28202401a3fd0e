// Some polynomials of degree below k, one a row, by their coefficients in the novel basis or by their values at k
// consecutive points omega(first), omega(first + 1), ... (encoding/additive_ntt.h); `first` is a multiple of k.
//
// The cells are stored column by column. All rows then meet each twiddle together, and a column, which is what gets
// hashed, opened and combined, is contiguous.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/secret.h"
#include "field/b256.h"

namespace zorvek {

class RowMatrix {
 public:
  // All zero. `length`, k, is a power of two, and at least 2.
  RowMatrix(std::size_t rows, std::size_t length);

  std::size_t rows() const { return rows_; }
  std::size_t length() const { return length_; }

  B256& at(std::size_t row, std::size_t position) { return cells_[position * rows_ + row]; }
  const B256& at(std::size_t row, std::size_t position) const { return cells_[position * rows_ + row]; }

  // `count` columns, one after the other.
  std::span<const B256> columns(std::size_t position, std::size_t count = 1) const {
    return std::span(cells_).subspan(position * rows_, count * rows_);
  }

  // From the values at the points from 0 on, to coefficients.
  void interpolate();

  // Becomes the values, at the points from `first` on, of a matrix of the same size, which may be this one.
  void evaluate(const RowMatrix& coefficients, std::uint64_t first);

  // The same, but only the columns of these points (ascending, and among the k) are worked out.
  void evaluate_at(const RowMatrix& coefficients, std::uint64_t first, std::span<const std::uint64_t> points);

 private:
  std::size_t rows_;
  std::size_t length_;
  SecretVector<B256> cells_;
};

}  // namespace zorvek
