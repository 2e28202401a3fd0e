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
struct Block {
  B256* cells;
  std::size_t rows;
  std::size_t length;
  std::uint64_t first;

  std::size_t half_cells() const { return rows * length / 2; }
  Block half(std::size_t which) const {
    return {cells + which * half_cells(), rows, length / 2, first + which * length / 2};
  }
  B128 twiddle() const { return cantor_point<B128>(first >> log2_exact(length / 2)); }
};

template <class Visit>
void for_both_halves(const Block& block, const Visit& visit) {
  if (block.half_cells() >= TASK_CELLS) return join([&] { visit(block.half(0)); }, [&] { visit(block.half(1)); });
  visit(block.half(0));
  visit(block.half(1));
}

// The forward butterflies between the two halves of `source`, which may be the block's own cells.
void split(const Block& block, const B256* source) {
  const std::size_t half = block.half_cells();
  const B128Multiplier twiddle(block.twiddle());
  parallel_for(half, TASK_CELLS, [=, cells = block.cells](std::size_t begin, std::size_t end) {
    const B128Multiplier w = twiddle;  // a local copy stays in registers
    for (std::size_t i = begin; i < end; ++i) {
      const B256 high = source[half + i];
      const B256 low = source[i] + w * high;
      cells[i] = low;
      cells[half + i] = low + high;
    }
  });
}

void forward(const Block& block, const B256* source) {
  split(block, source);
  if (block.length > 2) for_both_halves(block, [](const Block& half) { forward(half, half.cells); });
}

void forward_at(const Block& block, const B256* source, std::span<const std::uint64_t> points) {
  if (points.empty()) return;
  split(block, source);
  if (block.length == 2) return;
  for_both_halves(block, [&](const Block& half) {
    const auto begin = std::ranges::lower_bound(points, half.first);
    forward_at(half, half.cells, {begin, std::lower_bound(begin, points.end(), half.first + half.length)});
  });
}

void inverse(const Block& block) {
  if (block.length > 2) for_both_halves(block, [](const Block& half) { inverse(half); });
  const B128 twiddle = block.twiddle();
  parallel_for(block.half_cells(), TASK_CELLS, [&](std::size_t begin, std::size_t end) {
    inverse_butterflies(block.cells + begin, block.cells + block.half_cells() + begin, end - begin, twiddle);
  });
}

}  // namespace

RowMatrix::RowMatrix(std::size_t rows, std::size_t length) : rows_(rows), length_(length), cells_(rows * length) {
  ZORVEK_CHECK(std::has_single_bit(length) && length >= 2, "a row's length is a power of two, and at least 2");
}

void RowMatrix::interpolate() { inverse(Block{cells_.data(), rows_, length_, 0}); }

void RowMatrix::evaluate(const RowMatrix& coefficients, std::uint64_t first) {
  ZORVEK_CHECK(coefficients.rows_ == rows_ && coefficients.length_ == length_, "the matrices differ in size");
  forward({cells_.data(), rows_, length_, first}, coefficients.cells_.data());
}

void RowMatrix::evaluate_at(const RowMatrix& coefficients, std::uint64_t first, std::span<const std::uint64_t> points) {
  ZORVEK_CHECK(coefficients.rows_ == rows_ && coefficients.length_ == length_, "the matrices differ in size");
  forward_at({cells_.data(), rows_, length_, first}, coefficients.cells_.data(), points);
}

}  // namespace zorvek
