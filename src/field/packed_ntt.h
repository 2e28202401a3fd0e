// The short additive transform of several columns at once. A packed word holds one row, a column to a lane, so every
// butterfly fills a vector, even those of adjacent rows.
//
// With omega(i) the points of the domain, the transform is between 2^k coefficients and the values at omega(first + v),
// v < 2^k, `first` being a multiple of 2^k. In layer n the block that starts at row j has the twiddle
// omega((first + j) >> n). Outside the transform a column is a stripe: 2^k cells, followed by the next lane's.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "base/bits.h"
#include "field/packed.h"
#include "field/transpose.h"

namespace zorvek {

// words[j] = (stripes[j], stripes[n + j], ...), for n words; n is a multiple of the number of lanes.
template <WordField F>
void pack_transposed(const F* stripes, std::span<PackedLanes<F>> words) {
  constexpr std::size_t LANES = PackedLanes<F>::LANES;
  for (std::size_t j = 0; j < words.size(); j += LANES) {
    std::array<V128, LANES> square;
    for (std::size_t k = 0; k < LANES; ++k) square[k] = V128::load(stripes + k * words.size() + j);
    transpose_lanes<F::BITS>(square);
    for (std::size_t k = 0; k < LANES; ++k) words[j + k] = {{square[k]}};
  }
}

// out[k * stride + j] = lane k of words[j].
template <WordField F>
[[gnu::always_inline]] inline void unpack_transposed(const std::array<PackedLanes<F>, PackedLanes<F>::LANES>& words,
                                                     F* out, std::size_t stride) {
  std::array<V128, PackedLanes<F>::LANES> square;
  for (std::size_t j = 0; j < square.size(); ++j) square[j] = words[j].vectors[0];
  transpose_lanes<F::BITS>(square);
  for (std::size_t k = 0; k < square.size(); ++k) square[k].store(out + k * stride);
}

// Values at omega(0), omega(1), ... to coefficients.
template <WordField F>
void packed_ntt_inverse(std::span<PackedLanes<F>> words, std::span<const F> omega) {
  for (std::size_t n = 0, half = 1; half < words.size(); ++n, half *= 2) {
    for (std::size_t block = 0; block < words.size(); block += 2 * half) {
      const LaneMultiplier<F> twiddle(omega[block >> n]);
      for (std::size_t u = block; u < block + half; ++u) {
        words[u + half] += words[u];
        words[u] += twiddle * words[u + half];
      }
    }
  }
}

// Layer 0 of the forward transform, whose results go straight to their stripes.
template <WordField F>
void packed_ntt_final_layer(std::span<const PackedLanes<F>> words, std::span<const F> omega, std::size_t first,
                            F* stripes) {
  std::array<PackedLanes<F>, PackedLanes<F>::LANES> results;
  for (std::size_t j = 0; j < words.size(); j += results.size()) {
    for (std::size_t i = 0; i < results.size(); i += 2) {
      results[i] = words[j + i] + omega[first + j + i] * words[j + i + 1];
      results[i + 1] = results[i] + words[j + i + 1];
    }
    unpack_transposed<F>(results, stripes + j, words.size());
  }
}

// Coefficients, which it uses up, to the stripes of values at omega(first), omega(first + 1), ...
template <WordField F>
void packed_ntt_forward(std::span<PackedLanes<F>> words, std::span<const F> omega, std::size_t first, F* stripes) {
  for (std::size_t n = log2_exact(words.size()) - 1, half = words.size() / 2; n > 0; --n, half /= 2) {
    for (std::size_t block = 0; block < words.size(); block += 2 * half) {
      const LaneMultiplier<F> twiddle(omega[(first + block) >> n]);
      for (std::size_t u = block; u < block + half; ++u) {
        words[u] += twiddle * words[u + half];
        words[u + half] += words[u];
      }
    }
  }
  packed_ntt_final_layer<F>(words, omega, first, stripes);
}

}  // namespace zorvek
