// The step from a lane field back to B256: many constraints' values at the same points, each times its weight.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "field/b256.h"

namespace zorvek {

// Bucket u sums the weights of the values that have the byte u in one position.
using Buckets = std::array<B256, 256>;

// For each bit i, the sum of the buckets u that have it. Leaves the buckets empty, but for bucket 0, which counts for
// nothing.
std::array<B256, 8> drain_by_bit(Buckets& buckets);

// out[p] += sum_g weights[g] * values[g n + p], where n = out.size() is even. F is one of B8 ... B256.
//
// For B8 and B16 a long list costs no product a value, but some 60 products a point and byte whatever its length:
// hand over as many weights at once as the cache allows.
template <class F>
void add_weighted_sums(std::span<const B256> weights, std::span<const F> values, std::span<B256> out);

// out[p] += sum_g weights[g] * (bit p of planes[g]), for p < out.size() <= 64. It takes no product.
void add_weighted_bits(std::span<const B256> weights, std::span<const std::uint64_t> planes, std::span<B256> out);

}  // namespace zorvek
