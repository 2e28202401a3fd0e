#include "skip/skip_domain.h"

#include <algorithm>
#include <array>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"
#include "poly/interpolation.h"

namespace zorvek {

Result<SkipDomain> SkipDomain::create(const SkipPlan& plan) {
  const std::size_t lane_bits = plan.lane == SkipLane::B16 ? 16 : 8;
  const std::size_t dimension = plan.k + ceil_log2(plan.m);
  if (dimension == 0 || dimension > lane_bits) {
    return protocol_error("skip", "lane field has no Cantor basis of the skip's dimension");
  }
  if (plan.k == 0) return invariant_violation("skip domain needs a skip and a basis spanning it");
  if (plan.m == 0 || plan.k > SkipPlan::MAX_K) return protocol_error("skip", "skip domain does not fit its lane field");
  return SkipDomain(plan);
}

SkipDomain::SkipDomain(const SkipPlan& plan) : plan_(plan), coset_weights_(plan.m * plan.m) {
  points_.reserve(plan.domain_size());
  for (std::size_t i = 0; i < plan.domain_size(); ++i) points_.push_back(cantor_point<B256>(i));
  for (std::size_t known = 1; known < plan.m; ++known) {
    for (std::size_t coset = known; coset < plan.m; ++coset) {
      coset_weights_[known * plan.m + coset] = lagrange_weights(points().first(known), points_[coset]);
    }
  }
}

// The vanishing polynomial Z of D has the one value p(c) on coset c. Write the polynomial as sum_j Z^j g_j, j below
// `known_cosets`, with every g_j of degree below 2^k. Its interpolant on coset c is sum_j p(c)^j g_j, so each
// coefficient of that interpolant is a polynomial in p(c), which the known cosets determine.
void SkipDomain::extend(std::span<B256> values, std::size_t known_cosets) const {
  const std::size_t size = plan_.block_size();
  const std::size_t cosets = values.size() / size;
  ZORVEK_CHECK(values.size() % size == 0 && cosets <= plan_.m && known_cosets >= 1 && known_cosets <= cosets,
               "skip values are not whole cosets of the domain");
  if (known_cosets == cosets) return;

  std::array<B256, pow2(SkipPlan::MAX_K)> scratch;
  const std::span<B256> coefficients = std::span(scratch).first(size);
  std::ranges::fill(values.subspan(known_cosets * size), B256::zero());
  for (std::size_t known = 0; known < known_cosets; ++known) {
    std::ranges::copy(values.subspan(known * size, size), coefficients.begin());
    AdditiveNtt<B256>::inverse(coefficients, points_[known * size]);
    for (std::size_t coset = known_cosets; coset < cosets; ++coset) {
      const B128Multiplier weight(coset_weights_[known_cosets * plan_.m + coset][known].lo);
      for (std::size_t i = 0; i < size; ++i) values[coset * size + i] += weight * coefficients[i];
    }
  }
  for (std::size_t coset = known_cosets; coset < cosets; ++coset) {
    AdditiveNtt<B256>::forward(values.subspan(coset * size, size), points_[coset * size]);
  }
}

}  // namespace zorvek
