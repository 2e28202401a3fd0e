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

// Montgomery's trick: with P(i) the product of the values before i, 1 / v[i] = P(i) / P(i + 1). The values are dealt to
// CHAINS running products, so that one product does not wait for the one before it.
template <typename F>
bool invert_all(std::span<F> values) {
  constexpr std::size_t CHAINS = 4;
  std::array<F, CHAINS> running;
  running.fill(F::one());
  SecretVector<F> before(values.size());
  bool no_zero = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].is_zero()) {
      no_zero = false;
      continue;
    }
    before[i] = running[i % CHAINS];
    running[i % CHAINS] *= values[i];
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
    if (value.is_zero()) continue;
    values[i] = running[i % CHAINS] * before[i];
    running[i % CHAINS] *= value;
  }
  return no_zero;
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
