// Multilinear and univariate polynomials, from their definitions.
//
// omega(i) is the sum of the Cantor elements b_k over the set bits k of i. The subspace polynomial s_k vanishes on
// omega(0 .. 2^k - 1) and maps omega(i) to omega(i >> k); novel basis element j is the product of the s_k over the set
// bits k of j.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "field/b256.h"

namespace zorvek::test::verifier {

using Elements = std::vector<B256>;

// eq(point, row), where bit j of the row goes with coordinate j.
B256 eq_weight(std::span<const B256> point, std::uint64_t row);

// Entry i + low.size() * row is low[i] eq(point, row).
Elements eq_weights(std::span<const B256> point, Elements low = {B256::one()});

// The sum of values[row] eq(point, row).
B256 multilinear_value(Elements values, std::span<const B256> point);

B128 omega(std::uint64_t index);

// The Lagrange basis of `points` at r. Every run of `coset_size` points is a coset of one subspace.
Elements lagrange_weights(std::span<const B128> points, std::size_t coset_size, const B256& r);

// The value at omega(index) of the polynomial with these novel-basis coefficients, a power of two of them.
B256 novel_value(Elements coefficients, std::uint64_t index);

// Its values at omega(0), omega(1), ...: as many as there are coefficients.
Elements novel_values(Elements coefficients);

}  // namespace zorvek::test::verifier
