#include "field/sequences.h"

#include <algorithm>

#include "base/check.h"
#include "base/secret.h"

namespace zorvek {
namespace {

template <typename Accumulator, typename A, typename B>
auto sum_of_products(std::span<const A> a, std::span<const B> b) {
  ZORVEK_CHECK(a.size() == b.size(), "dot_product: the lists differ in length");
  Accumulator sum;
  for (std::size_t i = 0; i < a.size(); ++i) sum.add_product(a[i], b[i]);
  return sum.reduce();
}

// All ones when the value is zero, else zero: a mask, so that no branch depends on the value.
V128 zero_mask(B128 value) {
  const V128 words = equal_mask<64>(value.bits, V128{});
  return words & swap_words(words);
}
V128 zero_mask(const B256& value) { return zero_mask(value.lo) & zero_mask(value.hi); }

B128 masked(B128 value, V128 mask) { return B128(value.bits & mask); }
B256 masked(const B256& value, V128 mask) { return {masked(value.lo, mask), masked(value.hi, mask)}; }

// Montgomery's trick: with P(i) the product of the values before i, 1 / v[i] = P(i) / P(i + 1). The values are dealt to
// CHAINS running products, so that one product does not wait for the one before it. A zero takes part as a one, and
// its result is masked back to zero.
template <typename F>
bool invert_all(std::span<F> values) {
  constexpr std::size_t CHAINS = 4;
  std::array<F, CHAINS> running;
  running.fill(F::one());
  SecretVector<F> before(values.size());
  V128 any_zero{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const V128 zero = zero_mask(values[i]);
    any_zero |= zero;
    before[i] = running[i % CHAINS];
    running[i % CHAINS] *= values[i] + masked(F::one(), zero);
  }

  const F left = running[0] * running[1];
  const F right = running[2] * running[3];
  const F total_inverse = inverse(left * right);
  const F left_inverse = total_inverse * right;
  const F right_inverse = total_inverse * left;
  running = {left_inverse * running[1], left_inverse * running[0], right_inverse * running[3],
             right_inverse * running[2]};

  for (std::size_t i = values.size(); i-- > 0;) {
    const F value = values[i];
    const V128 zero = zero_mask(value);
    values[i] = masked(running[i % CHAINS] * before[i], ~zero);
    running[i % CHAINS] *= value + masked(F::one(), zero);
  }
  return all_zero(any_zero);
}

}  // namespace

B128 dot_product(std::span<const B128> a, std::span<const B128> b) { return sum_of_products<B128Accumulator>(a, b); }
B256 dot_product(std::span<const B128> a, std::span<const B256> b) { return sum_of_products<MixedAccumulator>(a, b); }
B256 dot_product(std::span<const B256> a, std::span<const B256> b) { return sum_of_products<B256Accumulator>(a, b); }

bool batch_invert(std::span<B128> values) { return invert_all(values); }
bool batch_invert(std::span<B256> values) { return invert_all(values); }

std::vector<B256> geometric_sequence(const B256& first, const B256& ratio, std::size_t count) {
  const B256Multiplier step(ratio);
  std::vector<B256> terms(count);
  B256 next = first;
  for (B256& term : terms) {
    term = next;
    next = step * next;
  }
  return terms;
}

std::vector<B256> tensor_product(std::span<const B256> outer, std::span<const B256> inner) {
  std::vector<B256> products(outer.size() * inner.size());
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const B256Multiplier factor(outer[i]);
    for (std::size_t j = 0; j < inner.size(); ++j) products[i * inner.size() + j] = factor * inner[j];
  }
  return products;
}

}  // namespace zorvek
