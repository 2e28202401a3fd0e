/*
 * Computes the last butterfly layer on packed words and writes rows out as one stripe a lane. Both
 * entry points check the stripe layout before they write, then share a writer that transposes
 * whole squares in registers. The final layer collects up to sixteen results in a local buffer, so
 * its input stays unchanged, and builds each twiddle from a part shared by a run of pairs and a
 * low entry.
 */
#include "field/packed_ntt.h"

#include <algorithm>
#include <bit>

#include "base/bits.h"
#include "base/check.h"
#include "field/transpose.h"

namespace zorvek {
namespace {

template <LaneField F>
void check_stripes(std::size_t words, std::size_t cells, std::size_t stride) {
  ZORVEK_CHECK(stride >= words, "PackableField::unpack_transposed: lanes overlap");
  // The last stripe ends at stride * (LANES - 1) + words: 4 lanes of 6 words at stride 10 need 36
  // cells. Saturation makes an overflowing product fail here rather than wrap.
  ZORVEK_CHECK(words == 0 || saturating_add(saturating_mul(stride, PackedLanes<F>::LANES - 1), words) <= cells,
               "PackableField::unpack_transposed: the output is too short");
}

// Squares of LANES words are transposed in registers, and what is left goes cell by cell.
template <LaneField F>
void write_stripes(std::span<const PackedLanes<F>> words, F* out, std::size_t stride) {
  constexpr std::size_t LANES = PackedLanes<F>::LANES;
  std::size_t j = 0;
  if constexpr (WordField<F>) {
    // With 16 lanes, 20 words make one square, and the last 4 words go through the loop below.
    for (; j + LANES <= words.size(); j += LANES) {
      std::array<V128, LANES> tile;
#pragma GCC unroll 16
      for (std::size_t k = 0; k < LANES; ++k) tile[k] = words[j + k].vectors[0];
      transpose_lanes<F::BITS>(tile);
#pragma GCC unroll 16
      for (std::size_t k = 0; k < LANES; ++k) tile[k].store(out + k * stride + j);
    }
  }
  for (; j < words.size(); ++j) {
    for (std::size_t k = 0; k < LANES; ++k) out[k * stride + j] = words[j].lane(k);
  }
}

// What the pairs of one run of low.size() pairs share.
template <LaneField F>
F run_twiddle(const LayerTwiddles<F>& twiddles, std::size_t run, F base) {
  // Pair p starts at row 2p, so bit b of the run number is bit first + b of the row. With 4 low
  // entries `first` is 3, and run 5 adds high[3] and high[5].
  const std::size_t first = log2_exact(twiddles.low.size()) + 1;
  for (; run != 0; run &= run - 1) base += twiddles.high[first + std::countr_zero(run)];
  return base;
}

}  // namespace

template <LaneField F>
void unpack_transposed(std::span<const PackedLanes<F>> words, std::span<F> out, std::size_t stride) {
  check_stripes<F>(words.size(), out.size(), stride);
  write_stripes(words, out.data(), stride);
}

template <LaneField F>
void packed_ntt_final_layer(const FinalLayerContext<F>& context, std::size_t coset,
                            std::span<const PackedLanes<F>> words, F base) {
  const std::size_t offset = saturating_mul(coset, context.block_len);
  ZORVEK_CHECK(offset <= context.out.size(), "packed_ntt_final_layer: the coset lies past the output");
  // Words are used in pairs, so an odd last one is ignored.
  const std::size_t count = words.size() / 2 * 2;
  if (count == 0) return;
  const std::span<const F> low = context.twiddles.low;
  ZORVEK_CHECK(std::has_single_bit(low.size()), "packed_ntt_final_layer: the twiddle count is not a power of two");
  // The offset check above keeps this subtraction from wrapping.
  check_stripes<F>(count, context.out.size() - offset, context.stride);

  std::array<PackedLanes<F>, 16> results;
  // Lives outside the loop because a run can span several buffers. Pair 0 sets it before its first
  // use.
  F shared = base;
  for (std::size_t start = 0; start < count; start += results.size()) {
    const std::size_t size = std::min(results.size(), count - start);
    for (std::size_t w = 0; w < size; w += 2) {
      const std::size_t pair = (start + w) / 2;
      const std::size_t in_run = pair & (low.size() - 1);
      if (in_run == 0) shared = run_twiddle(context.twiddles, pair >> log2_exact(low.size()), base);
      results[w] = words[start + w] + (shared + low[in_run]) * words[start + w + 1];
      // Addition is XOR, so this is the first word plus (twiddle + 1) times the second.
      results[w + 1] = results[w] + words[start + w + 1];
    }
    write_stripes<F>(std::span(results).first(size), context.out.data() + offset + start, context.stride);
  }
}

#define ZORVEK_PACKED_NTT(F)                                                                      \
  template void unpack_transposed<F>(std::span<const PackedLanes<F>>, std::span<F>, std::size_t); \
  template void packed_ntt_final_layer<F>(const FinalLayerContext<F>&, std::size_t, std::span<const PackedLanes<F>>, F)

ZORVEK_PACKED_NTT(B8);
ZORVEK_PACKED_NTT(B16);
ZORVEK_PACKED_NTT(B32);
ZORVEK_PACKED_NTT(B64);
ZORVEK_PACKED_NTT(B128);

}  // namespace zorvek
