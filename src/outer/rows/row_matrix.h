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

#include "base/cancel.h"
#include "base/error.h"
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

  // The same, for a matrix of millions of cells.
  static Result<BasicRowMatrix> create(std::size_t rows, std::size_t length, CancelFlag cancel);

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

  // Becomes the rows [first, first + rows()) of a matrix of the same length; those past its last row are zero.
  void assign_rows(const BasicRowMatrix<B256>& matrix, std::size_t first);

  // Rows [first, first + tile.rows()) become those of the tile, as far as this matrix has rows.
  void store_rows(const BasicRowMatrix& tile, std::size_t first);

 private:
  std::size_t rows_;
  std::size_t length_;
  SecretVector<Cell> cells_;
};

using RowMatrix = BasicRowMatrix<B256>;

// A pass over a matrix of many rows takes them a tile at a time, so that the transforms of a tile stay in the cache and
// nothing of the whole matrix's size is made. Tiles of 256 rows hold 8 KiB of each column.
inline constexpr std::size_t TALL_ROWS = 4096;
inline constexpr std::size_t TILE_ROWS = 256;

// The rows of one tile of a matrix of `rows`.
inline std::size_t tile_rows(std::size_t rows) { return rows > TALL_ROWS ? TILE_ROWS : rows; }

}  // namespace zorvek
