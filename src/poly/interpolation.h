// Lagrange interpolation. For distinct nodes x_0 .. x_{n-1}, L_i(t) = prod_{j != i} (t + x_j) / (x_i + x_j), and the
// polynomial of degree below n that takes the values y_i at the nodes is sum_i y_i L_i(t).
//
// A sumcheck round polynomial is given by its values at the round points: x_k is the element whose tower coordinates
// are the integer k, so x_0 = 0, x_1 = 1 and x_j + x_k = x_{j xor k}.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "field/b256.h"

namespace zorvek {

// A round polynomial has at most this many values, so its degree is at most 15.
inline constexpr std::size_t MAX_ROUND_POINTS = 16;

// x_0 .. x_{count-1}, count <= MAX_ROUND_POINTS. They lie in `B128`: every high half is zero.
std::span<const B256> round_points(std::size_t count = MAX_ROUND_POINTS);

// L_0(t) .. L_{n-1}(t) over distinct nodes; t may be a node. One inversion, and about n^2 products for nodes in
// general position. A few products a node suffice when the nodes are listed as a union of whole cosets of a subspace
// (nodes[i xor j] = nodes[i] + nodes[j] for all j below a power of two that divides n), which is detected.
std::vector<B256> lagrange_weights(std::span<const B256> nodes, const B256& t);

// p(t), for the polynomial p of degree below n with p(nodes[i]) = values[i]. Zero for n = 0.
B256 interpolate(std::span<const B256> nodes, std::span<const B256> values, const B256& t);

// p(challenge), from the values of p at the first round points, all in polynomial form.
B256 interpolate_round_poly(std::span<const B256> values, const B256& challenge);

}  // namespace zorvek
