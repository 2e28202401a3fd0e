// Operations on lists of field elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "field/b256.h"

namespace zorvek {

// The sum of a[i] b[i], reduced once. The two lists have the same length.
B128 dot_product(std::span<const B128> a, std::span<const B128> b);
B256 dot_product(std::span<const B128> a, std::span<const B256> b);
B256 dot_product(std::span<const B256> a, std::span<const B256> b);

// Inverts every value in place with one inversion and three products a value. Zeros stay zero; the result says whether
// there was none.
bool batch_invert(std::span<B128> values);
bool batch_invert(std::span<B256> values);

// first, first ratio, first ratio^2, ...
std::vector<B256> geometric_sequence(const B256& first, const B256& ratio, std::size_t count);

// outer[i] inner[j] at index i * inner.size() + j.
std::vector<B256> tensor_product(std::span<const B256> outer, std::span<const B256> inner);

}  // namespace zorvek
