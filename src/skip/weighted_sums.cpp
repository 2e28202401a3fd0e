/*
 * Adds up weighted lane values into B256, one sum for each point. A short list is summed by
 * products, while a long list of narrow values has its weights added into 256 buckets by byte
 * value, so that products are needed only when the buckets are drained. Bit planes use the same
 * buckets with eight points to a byte. Each pass needs buckets 1 to 255 empty at its start, and
 * `drain_by_bit` leaves them so for the next.
 */
#include "skip/weighted_sums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/check.h"
#include "field/lane.h"

namespace zorvek {
namespace {

// Buckets pay from about this many weights for each byte of a value.
constexpr std::size_t MIN_BUCKETED_WEIGHTS = 96;

// Row g of the values starts at g * points. Each point keeps one accumulator over all weights and
// is reduced once, at the end.
template <class F>
void add_by_products(std::span<const B256> weights, const F* values, std::span<B256> out) {
  const std::size_t points = out.size();
  if constexpr (WordField<F>) {
    // Sixteen points at a time, so that the cells of each group are lifted as a run.
    constexpr std::size_t TILE = 16;
    std::array<B128, TILE> lifted;
    for (std::size_t first = 0; first < points; first += TILE) {
      // The last tile may be short: 40 points make tiles of 16, 16 and 8.
      const std::size_t tile = std::min(TILE, points - first);
      std::array<MixedAccumulator, TILE> sums{};
      for (std::size_t g = 0; g < weights.size(); ++g) {
        lift_block<F>(values + g * points + first, std::span(lifted).first(tile));
        for (std::size_t t = 0; t < tile; ++t) sums[t].add_product(lifted[t], weights[g]);
      }
      for (std::size_t t = 0; t < tile; ++t) out[first + t] += sums[t].reduce();
    }
    return;
  }
  for (std::size_t p = 0; p < points; ++p) {
    if constexpr (std::same_as<F, B256>) {
      B256Accumulator sum;
      for (std::size_t g = 0; g < weights.size(); ++g) sum.add_product(values[g * points + p], weights[g]);
      out[p] += sum.reduce();
    } else {
      MixedAccumulator sum;
      for (std::size_t g = 0; g < weights.size(); ++g) sum.add_product(lift(values[g * points + p]), weights[g]);
      out[p] += sum.reduce();
    }
  }
}

// sum_u (the byte u) * buckets[u], where bit i of a byte stands for basis[i].
B256 drain(Buckets& buckets, const B128* basis) {
  // A byte is the sum of its bits' basis elements, so bucket 5 counts towards basis[0] and
  // basis[2]. Grouping by bit leaves eight products, however many weights went in.
  const std::array<B256, 8> shares = drain_by_bit(buckets);
  MixedAccumulator sum;
  for (std::size_t bit = 0; bit < 8; ++bit) sum.add_product(basis[bit], shares[bit]);
  return sum.reduce();
}

// Two bytes of every row of values at a time: two points of B8, or one of B16.
template <class F>
void add_by_buckets(std::span<const B256> weights, const F* values, std::span<B256> out) {
  const std::size_t row_bytes = out.size() * sizeof(F);
  std::array<Buckets, 2> buckets{};
  // The number of points is even, as `add_weighted_sums` checks, so a row has an even number of
  // bytes and the second byte of a pair never runs into the next row.
  for (std::size_t byte = 0; byte < row_bytes; byte += 2) {
    const std::uint8_t* pair = reinterpret_cast<const std::uint8_t*>(values) + byte;
    for (std::size_t g = 0; g < weights.size(); ++g) {
      const B256 weight = weights[g];
      const std::size_t first = pair[g * row_bytes];
      const std::size_t second = pair[g * row_bytes + 1];
      buckets[0][first] += weight;
      buckets[1][second] += weight;
    }
    // For B8 the two bytes belong to two points and both use LIFT[0] to LIFT[7]. For B16 they
    // belong to one point, and the second uses LIFT[8] to LIFT[15], which relies on the low byte
    // coming first in memory.
    for (std::size_t i = 0; i < 2; ++i) out[(byte + i) / sizeof(F)] += drain(buckets[i], &LIFT<F>[8 * (i % sizeof(F))]);
  }
}

}  // namespace

// The top bit's share is the sum of the upper half, which then merges into the lower.
std::array<B256, 8> drain_by_bit(Buckets& buckets) {
  std::array<B256, 8> shares;
  // Going from the top bit down, bucket 5 is left alone until bit 2, where it counts in shares[2]
  // and merges into bucket 1. At bit 0 bucket 1 counts in shares[0] and merges into bucket 0. All
  // eight shares thus take 128 + 64 + ... + 1 = 255 steps.
  for (std::size_t bit = 8; bit-- > 0;) {
    const std::size_t half = pow2(bit);
    B256 share = B256::zero();
    for (std::size_t u = 0; u < half; ++u) {
      const B256 upper = buckets[half + u];
      share += upper;
      buckets[u] += upper;
      buckets[half + u] = B256::zero();
    }
    shares[bit] = share;
  }
  return shares;
}

template <class F>
void add_weighted_sums(std::span<const B256> weights, std::span<const F> values, std::span<B256> out) {
  ZORVEK_CHECK(out.size() % 2 == 0 && values.size() == weights.size() * out.size(), "values do not match the weights");
  if constexpr (F::BITS <= 16) {
    // The drains cost the same for every byte position, so the threshold grows with the value: 96
    // weights for B8 and 192 for B16.
    if (weights.size() >= MIN_BUCKETED_WEIGHTS * sizeof(F)) return add_by_buckets(weights, values.data(), out);
  }
  add_by_products(weights, values.data(), out);
}

void add_weighted_bits(std::span<const B256> weights, std::span<const std::uint64_t> planes, std::span<B256> out) {
  ZORVEK_CHECK(out.size() <= 64 && planes.size() == weights.size(), "planes do not match the weights");
  if (weights.size() < MIN_BUCKETED_WEIGHTS) {
    for (std::size_t g = 0; g < weights.size(); ++g) {
      // Set bits are visited from the lowest up, so the loop may stop at the first one past the
      // output. Once no bit is left, countr_zero gives 64, which also stops it because out.size()
      // is at most 64.
      for (std::uint64_t bits = planes[g]; std::size_t(std::countr_zero(bits)) < out.size(); bits &= bits - 1) {
        out[std::countr_zero(bits)] += weights[g];
      }
    }
    return;
  }
  // If no plane has a bit among eight points, every weight would land in bucket 0, which adds
  // nothing, so that pass is skipped.
  std::uint64_t occupied = 0;
  for (const std::uint64_t plane : planes) occupied |= plane;
  Buckets buckets{};
  for (std::size_t first = 0; first < out.size(); first += 8) {
    if (((occupied >> first) & 0xFF) == 0) continue;
    for (std::size_t g = 0; g < weights.size(); ++g) buckets[(planes[g] >> first) & 0xFF] += weights[g];
    const std::array<B256, 8> shares = drain_by_bit(buckets);
    // With 20 points the last pass covers points 16 to 19 and drops the other four shares.
    for (std::size_t p = first; p < std::min(first + 8, out.size()); ++p) out[p] += shares[p - first];
  }
}

// The template is defined in this source file, so another field needs its own line here before
// callers can link to it.
template void add_weighted_sums(std::span<const B256>, std::span<const B8>, std::span<B256>);
template void add_weighted_sums(std::span<const B256>, std::span<const B16>, std::span<B256>);
template void add_weighted_sums(std::span<const B256>, std::span<const B32>, std::span<B256>);
template void add_weighted_sums(std::span<const B256>, std::span<const B64>, std::span<B256>);
template void add_weighted_sums(std::span<const B256>, std::span<const B128>, std::span<B256>);
template void add_weighted_sums(std::span<const B256>, std::span<const B256>, std::span<B256>);

}  // namespace zorvek
