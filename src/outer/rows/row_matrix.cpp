/*
 * Additive transforms over many rows at once, on cells stored column after column so that a
 * butterfly combines whole columns. Evaluation splits a block of points from the top down and
 * interpolation merges from the bottom up, both recursively and in parallel while the halves are
 * large. Rows can also be copied out into smaller matrices and back, which lets a caller transform
 * a tall matrix piece by piece.
 */
#include "outer/rows/row_matrix.h"

#include <algorithm>
#include <bit>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/butterfly.h"
#include "encoding/cantor_basis.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

// Less than this is not worth a task.
constexpr std::size_t TASK_CELLS = 1024;

// The columns that are to hold the values at the points [first, first + length). The transforms halve it recursively,
// which suits every cache.
template <class Cell>
struct Block {
  Cell* cells;
  std::size_t rows;
  std::size_t length;
  std::uint64_t first;

  std::size_t half_cells() const { return rows * length / 2; }
  Block half(std::size_t which) const {
    return {cells + which * half_cells(), rows, length / 2, first + which * length / 2};
  }
  // The index counts half blocks from point 0: a block of 8 points at 24 has halves of 4 and index
  // 24 / 4 = 6. `first` is to be a multiple of the length, as the shift drops the lower bits.
  std::uint64_t twiddle_index() const { return first >> log2_exact(length / 2); }
};

B128Multiplier twiddle_of(const Block<B256>& block) {
  return B128Multiplier(cantor_point<B128>(block.twiddle_index()));
}
LaneTwiddle twiddle_of(const Block<TowerLanes>& block) { return LaneTwiddle(block.twiddle_index()); }

template <class Cell, class Visit>
void for_both_halves(const Block<Cell>& block, const Visit& visit) {
  // The halves share no cells, so they can run as separate tasks.
  if (block.half_cells() >= TASK_CELLS) return join([&] { visit(block.half(0)); }, [&] { visit(block.half(1)); });
  visit(block.half(0));
  visit(block.half(1));
}

// The forward butterflies between the two halves of `source`, which may be the block's own cells.
template <class Cell>
void split(const Block<Cell>& block, const Cell* source) {
  const std::size_t half = block.half_cells();
  parallel_for(half, TASK_CELLS, [=, &block](std::size_t begin, std::size_t end) {
    Cell* const cells = block.cells;
    const auto w = twiddle_of(block);
    for (std::size_t i = begin; i < end; ++i) {
      // Both inputs are read before either output is written, because `source` may be these same
      // cells.
      const Cell high = source[half + i];
      const Cell low = source[i] + w * high;
      cells[i] = low;
      // This equals source[i] + (w + 1) * high, the butterfly for the second half, without a
      // second multiplication.
      cells[half + i] = low + high;
    }
  });
}

// Only the first split reads `source`; the deeper ones work in place. The coefficients thus stay
// intact and can be evaluated on block after block.
template <class Cell>
void forward(const Block<Cell>& block, const Cell* source) {
  split(block, source);
  if (block.length > 2) for_both_halves(block, [](const Block<Cell>& half) { forward(half, half.cells); });
}

// Prunes the recursion to halves that contain a point. For points 8 to 15 and the single point 9,
// the half from 12 on is dropped after the first split, and its columns are left with intermediate
// values.
template <class Cell>
void forward_at(const Block<Cell>& block, const Cell* source, std::span<const std::uint64_t> points) {
  if (points.empty()) return;
  split(block, source);
  if (block.length == 2) return;
  for_both_halves(block, [&](const Block<Cell>& half) {
    // The points are absolute and ascending, so each half's share is a contiguous run found by
    // binary search.
    const auto begin = std::ranges::lower_bound(points, half.first);
    forward_at(half, half.cells, {begin, std::lower_bound(begin, points.end(), half.first + half.length)});
  });
}

void inverse(const Block<B256>& block) {
  // The reverse order of `forward`: both halves must be coefficients before the butterflies that
  // join them are undone.
  if (block.length > 2) for_both_halves(block, [](const Block<B256>& half) { inverse(half); });
  const B128 twiddle = cantor_point<B128>(block.twiddle_index());
  parallel_for(block.half_cells(), TASK_CELLS, [&](std::size_t begin, std::size_t end) {
    inverse_butterflies(block.cells + begin, block.cells + block.half_cells() + begin, end - begin, twiddle);
  });
}

}  // namespace

template <class Cell>
BasicRowMatrix<Cell>::BasicRowMatrix(std::size_t rows, std::size_t length)
    : rows_(rows), length_(length), cells_(rows * length) {
  ZORVEK_CHECK(std::has_single_bit(length) && length >= 2, "a row's length is a power of two, and at least 2");
}

// Starts with no rows, so that the cells are allocated by the call that can be cancelled; the row
// count is set once they exist.
template <class Cell>
Result<BasicRowMatrix<Cell>> BasicRowMatrix<Cell>::create(std::size_t rows, std::size_t length, CancelFlag cancel) {
  BasicRowMatrix matrix(0, length);
  ZORVEK_TRY(resize_polling(matrix.cells_, rows * length, cancel));
  matrix.rows_ = rows;
  return matrix;
}

template <class Cell>
void BasicRowMatrix<Cell>::interpolate()
  requires std::same_as<Cell, B256>
{
  // The values are taken to be those at points 0 to length - 1, and the coefficients replace them.
  inverse(Block<B256>{cells_.data(), rows_, length_, 0});
}

template <class Cell>
void BasicRowMatrix<Cell>::evaluate(const BasicRowMatrix& coefficients, std::uint64_t first) {
  // The transform indexes the coefficients by this matrix's own dimensions, so a smaller matrix
  // would be read past its end.
  ZORVEK_CHECK(coefficients.rows_ == rows_ && coefficients.length_ == length_, "the matrices differ in size");
  forward<Cell>({cells_.data(), rows_, length_, first}, coefficients.cells_.data());
}

template <class Cell>
void BasicRowMatrix<Cell>::evaluate_at(const BasicRowMatrix& coefficients, std::uint64_t first,
                                       std::span<const std::uint64_t> points) {
  ZORVEK_CHECK(coefficients.rows_ == rows_ && coefficients.length_ == length_, "the matrices differ in size");
  // Only the columns at `points` are meaningful afterwards.
  forward_at<Cell>({cells_.data(), rows_, length_, first}, coefficients.cells_.data(), points);
}

template <class Cell>
void BasicRowMatrix<Cell>::assign_rows(const BasicRowMatrix<B256>& matrix, std::size_t first) {
  ZORVEK_CHECK(matrix.length() == length_ && first <= matrix.rows(), "the rows lie outside the matrix");
  // Zero when `first` equals the number of rows, which leaves the whole tile zero.
  const std::size_t count = std::min(rows_, matrix.rows() - first);
  for (std::size_t position = 0; position < length_; ++position) {
    const std::span<const B256> from = matrix.columns(position).subspan(first, count);
    const std::span<Cell> to = std::span(cells_).subspan(position * rows_, rows_);
    if constexpr (std::same_as<Cell, B256>) {
      std::ranges::copy(from, to.begin());
    } else if (count != 0) {
      to_tower_lanes(from, to.first(count));
    }
    // Clears what an earlier, fuller tile left in the buffer.
    std::ranges::fill(to.subspan(count), Cell{});
  }
}

template <class Cell>
void BasicRowMatrix<Cell>::store_rows(const BasicRowMatrix& tile, std::size_t first) {
  ZORVEK_CHECK(tile.length_ == length_ && first <= rows_, "the rows lie outside the matrix");
  // Rows of the tile that would lie past the last row are dropped, the counterpart of the zero
  // rows in assign_rows.
  const std::size_t count = std::min(tile.rows_, rows_ - first);
  for (std::size_t position = 0; position < length_; ++position) {
    std::ranges::copy(tile.columns(position).first(count),
                      cells_.begin() + static_cast<std::ptrdiff_t>(position * rows_ + first));
  }
}

// The member templates are defined in this source file, so other sources can link only against
// these two cell types.
template class BasicRowMatrix<B256>;
template class BasicRowMatrix<TowerLanes>;

}  // namespace zorvek
