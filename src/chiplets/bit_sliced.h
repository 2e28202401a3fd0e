// A `RowKernel` that also serves the first rounds of a table without a skip, 64 row pairs to a machine word. The
// chiplet's one text is all that it needs:
//
//   return bind_kernel<BitSlicedKernel<CounterText, 2>>(binding, CounterText{});  // the first two rounds
//
// It is exact for any text and any storage of the cells. It is quick where the roots are polynomials over GF(2), of
// degree at most 3, in bits of words, and meet whole words only through `pack` and selectors only through gates.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "base/bits.h"
#include "base/buffer.h"
#include "chiplets/bit_sliced/sliced_algebra.h"
#include "chiplets/bit_sliced/sliced_round.h"
#include "chiplets/row_kernel.h"
#include "platform/parallel.h"

namespace zorvek {

template <class Text, std::size_t ROUNDS>
class BitSlicedKernel : public RowKernel<Text> {
  static_assert(ROUNDS == 1 || ROUNDS == 2);

 public:
  using RowKernel<Text>::RowKernel;

  [[nodiscard]] bool matches(const RoundSources& sources) const override {
    return sources.bound_variables() < ROUNDS && is_worth_slicing(this->columns(), sources);
  }

  void transform(const KernelRound& round, std::span<B256> sums) const override {
    if (round.sources.bound_variables() >= ROUNDS) return;
    const SlicedRound sliced(this->columns(), round.sources);
    const std::size_t blocks = div_ceil(round.pair_weights.size(), SLICED_BLOCK_PAIRS);
    const Shares shares = parallel_sum(blocks, 1, [&](std::size_t first, std::size_t end) {
      return round.sources.bound_variables() == 0 ? sum_blocks<0>(round, sliced, first, end, sums.size())
                                                  : sum_blocks<ROUNDS - 1>(round, sliced, first, end, sums.size());
    });
    for (std::size_t j = round.first_point; j < sums.size(); ++j) sums[j] += shares[j];
  }

 private:
  using Shares = std::array<B256, MAX_ROUND_POINTS>;

  template <std::size_t MODE>
  Shares sum_blocks(const KernelRound& round, const SlicedRound& sliced, std::size_t first_block, std::size_t end_block,
                    std::size_t end_point) const {
    SlicedAlgebra<MODE> algebra(this->roots(), sliced);
    KernelScratch items(sliced.items);
    Buffer<RowPair> lines(round.sources.size());
    Shares shares{};
    for (std::size_t block = first_block; block < end_block; ++block) {
      const std::size_t first_pair = block * SLICED_BLOCK_PAIRS;
      const std::size_t pairs = std::min(SLICED_BLOCK_PAIRS, round.pair_weights.size() - first_pair);
      algebra.run(this->text(), first_pair, pairs);
      for (std::size_t pair = 0; pair < pairs; ++pair) {
        round.sources.read_pairs(sliced.item_selection, first_pair + pair, 1, lines);
        for (std::size_t j = round.first_point; j < end_point; ++j) {
          const std::span<const B256> values = j == round.first_point ? items.load(lines, j) : items.advance(j);
          const B128Multiplier x(round_points()[j].lo);
          shares[j] += round.pair_weights[first_pair + pair] * algebra.value_at(pair, x, values);
        }
      }
    }
    return shares;
  }
};

}  // namespace zorvek
