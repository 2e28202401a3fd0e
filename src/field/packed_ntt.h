// The way out of a lane-packed additive transform: its last butterfly layer, and the transposition that turns packed
// words (one column a lane) into one run of cells for each column.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "field/packed.h"

namespace zorvek {

// out[k * stride + j] = lane k of words[j]. The stride is at least the number of words.
template <LaneField F>
void unpack_transposed(std::span<const PackedLanes<F>> words, std::span<F> out, std::size_t stride);

// With d = low.size(), a power of two, butterfly p has the twiddle
//   base + low[p % d] + the sum of high[log2 d + 1 + k] over the set bits k of p / d.
template <LaneField F>
struct LayerTwiddles {
  std::vector<F> low;
  std::array<F, 64> high{};
};

template <LaneField F>
struct FinalLayerContext {
  const LayerTwiddles<F>& twiddles;
  std::span<F> out;
  std::size_t block_len;  // the cells that one coset takes in each lane's stripe
  std::size_t stride;     // from one lane's stripe to the next
};

// Turns each pair (u, v) of adjacent words into (u + t v, u + t v + v), and writes lane k of result w to
// out[coset * block_len + k * stride + w]. A last unpaired word is ignored.
template <LaneField F>
void packed_ntt_final_layer(const FinalLayerContext<F>& context, std::size_t coset,
                            std::span<const PackedLanes<F>> words, F base);

}  // namespace zorvek
