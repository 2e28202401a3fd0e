// The Cantor basis: b_0 = 1 and b_i^2 + b_i = b_(i-1), b_i being the root whose tower coordinate 0 is clear. Every
// field of the tower holds a prefix of this one chain, so a domain means the same points in all of them.
//
// Domain point i is omega(i), the sum of b_k over the set bits k of i. The subspace polynomial s_n is x -> x^2 + x
// applied n times; it is GF(2)-linear and s_n(omega(i)) = omega(i >> n).
#pragma once

#include <cstdint>
#include <span>

namespace zorvek {

// F is one of B8, B16, B32, B64, B128 and B256. The basis has one element for each bit of F, and at most 64.
template <class F>
std::span<const F> cantor_basis();

// omega(index). The index must have no bit beyond the basis.
template <class F>
F cantor_point(std::uint64_t index);

}  // namespace zorvek
