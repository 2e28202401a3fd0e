#include "skip/bit_extension.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/cantor_basis.h"
#include "skip/skip_plan.h"

namespace zorvek {
namespace {

// K[v]. With Z the vanishing polynomial of the rows, L_0(X) = Z(X) / X, as Z has derivative 1; on coset c, Z is p(c).
template <class F>
std::vector<F> first_lagrange_polynomial(std::size_t k, std::size_t coset) {
  std::vector<F> values(pow2(k), F::zero());
  if (coset == 0) {
    values[0] = F::one();
    return values;
  }
  const F vanishing = cantor_point<F>(coset);
  for (std::size_t v = 0; v < values.size(); ++v) values[v] = vanishing * inverse(cantor_point<F>((coset << k) + v));
  return values;
}

// Adds the entries of the bytes first, first + STEP, ...: for the j-th of them, vector i takes vector i xor j.
template <std::size_t STEP, std::size_t VECTORS>
[[gnu::always_inline]] inline void add_entries(std::array<V128, VECTORS>& sum, const V128* table,
                                               const std::uint8_t* first) {
#pragma GCC unroll 16
  for (std::size_t j = 0; j < VECTORS; ++j) {
    const V128* entry = table + first[j * STEP] * VECTORS;
#pragma GCC unroll 16
    for (std::size_t i = 0; i < VECTORS; ++i) sum[i] ^= entry[i ^ j];
  }
}

template <class F, std::size_t K>
void extend_block(const V128* table, BlockMask rows, F* out) {
  constexpr std::size_t VECTORS = pow2(K) * sizeof(F) / sizeof(V128);
  const auto bytes = std::bit_cast<std::array<std::uint8_t, 16>>(rows);
  std::array<V128, VECTORS> sum{};
  if constexpr (F::BITS == 16) {
    add_entries<1>(sum, table, bytes.data());
  } else {
    // Eight values are half a vector, so the odd bytes also exchange the halves.
    add_entries<2>(sum, table, bytes.data() + 1);
#pragma GCC unroll 16
    for (V128& vector : sum) vector = swap_words(vector);
    add_entries<2>(sum, table, bytes.data());
  }
#pragma GCC unroll 16
  for (std::size_t i = 0; i < VECTORS; ++i) sum[i].store(out + i * (sizeof(V128) / sizeof(F)));
}

}  // namespace

template <class F>
BitExtension<F>::BitExtension(std::size_t k, std::size_t coset) : k_(k) {
  ZORVEK_CHECK(k >= MIN_K && k <= SkipPlan::MAX_K && holds(k, coset), "no bit extension for this coset");
  const std::vector<F> kernel = first_lagrange_polynomial<F>(k, coset);
  const std::size_t vectors = kernel.size() * sizeof(F) / sizeof(V128);

  table_.assign(256 * vectors, V128{});
  std::vector<F> row_values(kernel.size());
  for (std::size_t row = 0; row < 8; ++row) {
    for (std::size_t v = 0; v < kernel.size(); ++v) row_values[v] = kernel[v ^ row];
    V128* const entries = &table_[pow2(row) * vectors];
    std::memcpy(entries, row_values.data(), vectors * sizeof(V128));
    for (std::size_t i = vectors; i < pow2(row) * vectors; ++i) entries[i] = table_[i] ^ entries[i & (vectors - 1)];
  }
}

template <class F>
void BitExtension<F>::extend(BlockMask rows, std::span<F> out) const {
  static_assert(MIN_K == 4 && SkipPlan::MAX_K == 7);
  constexpr std::array BY_K{extend_block<F, 4>, extend_block<F, 5>, extend_block<F, 6>, extend_block<F, 7>};
  BY_K[k_ - MIN_K](table_.data(), rows, out.data());
}

template class BitExtension<B8>;
template class BitExtension<B16>;

}  // namespace zorvek
