/*
 * Keeps the listed sources' lines as values and slopes; `load` must come before `advance`, which
 * steps the values with the slopes it left.
 */
#include "sumcheck/inline_kernel.h"

#include <algorithm>

namespace zorvek {

KernelScratch::KernelScratch(std::span<const SourceIndex> columns)
    : columns_(columns.begin(), columns.end()),
      positions_(columns.empty() ? 0 : std::size_t{*std::ranges::max_element(columns)} + 1),
      cells_(columns.size()),
      slopes_(columns.size()) {
  // Unlisted sources below the largest index keep position 0, indistinguishable from cell 0.
  for (std::uint32_t i = 0; i < columns.size(); ++i) positions_[columns[i]] = i;
}

std::span<const B256> KernelScratch::load(std::span<const RowPair> pair, std::size_t point) {
  const B128Multiplier x(round_points()[point].lo);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const RowPair& line = pair[columns_[i]];
    slopes_[i] = line.even + line.odd;
    if (point < 2) {
      cells_[i] = point == 0 ? line.even : line.odd;
    } else {
      cells_[i] = line.even + x * slopes_[i];
    }
  }
  return cells_;
}

std::span<const B256> KernelScratch::advance(std::size_t point) {
  if (point % 2 == 1) {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] += slopes_[i];
  } else {
    // The step x_point + x_{point-1} is the round point at the XOR of both indices: for point 4, 4
    // ^ 3 = 7 gives x_7.
    const B128Multiplier step(round_points()[point ^ (point - 1)].lo);
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] += step * slopes_[i];
  }
  return cells_;
}

}  // namespace zorvek
