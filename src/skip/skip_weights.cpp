#include "skip/skip_weights.h"

#include "base/bits.h"
#include "poly/eq_table.h"
#include "poly/interpolation.h"

namespace zorvek {

std::vector<B256> skip_lagrange_weights(const SkipDomain& domain, const B256& r) {
  return lagrange_weights(domain.points().first(domain.plan().block_size()), r);
}

std::vector<B256> skip_lagrange_weights_at(const SkipDomain& domain, const B256& r) {
  return lagrange_weights(domain.points(), r);
}

Result<B256> eval_skip_values(const SkipDomain& domain, std::span<const B256> values, const B256& r) {
  if (values.size() != domain.points().size()) return protocol_error("skip", "skip values do not cover the domain");
  return interpolate(domain.points(), values, r);
}

std::size_t SkipPointWeights::block_vars() const { return log2_exact(weights.size()); }

B256 SkipPointWeights::row_weight(std::size_t row) const {
  B256 weight = weights[row % weights.size()];
  std::size_t block = row / weights.size();
  for (const B256& coordinate : coordinates) {
    weight *= (block & 1) != 0 ? coordinate : B256::one() + coordinate;
    block >>= 1;
  }
  return weight;
}

Result<SkipPointWeights> skip_point_weights(const SkipPlan& plan, std::span<const B256> point) {
  // Lagrange weights interpolate the constant 1, so they always sum to it.
  SkipPointWeights result{.sum = B256::one(), .weights = {B256::one()}};
  if (plan.skips()) {
    if (point.empty()) return protocol_error("skip", "skipped sumcheck ended without its skip challenge");
    const SkipDomain domain = ZORVEK_TRY(SkipDomain::create(plan));
    result.weights = skip_lagrange_weights(domain, point.front());
    point = point.subspan(1);
  }
  result.coordinates.assign(point.begin(), point.end());
  return result;
}

Result<B256> eq_skip_point_weights(const SkipPointWeights& point, std::span<const B256> q) {
  if (q.size() != point.num_vars()) return protocol_error("skip", "eq point and skip point differ in variables");
  const std::size_t k = point.block_vars();
  const auto block_eq = eq_table(q.first(k));
  B256 value{};
  for (std::size_t v = 0; v < point.weights.size(); ++v) value += block_eq[v] * point.weights[v];
  for (std::size_t i = 0; i < point.coordinates.size(); ++i) value *= B256::one() + q[k + i] + point.coordinates[i];
  return value;
}

Result<SplitEqWeights> split_eq_weights(const SkipPointWeights& point, std::size_t split) {
  if (split < point.block_vars() || split > point.num_vars()) {
    return protocol_error("skip", "weight split falls inside the skip block");
  }
  const std::span<const B256> coordinates = point.coordinates;
  const std::size_t low_coordinates = split - point.block_vars();

  SplitEqWeights result;
  result.low.reserve(pow2(split));
  for (const B256& block_weight : eq_table(coordinates.first(low_coordinates))) {
    for (const B256& weight : point.weights) result.low.push_back(weight * block_weight);
  }
  const auto high = eq_table(coordinates.subspan(low_coordinates));
  result.high.assign(high.begin(), high.end());
  return result;
}

}  // namespace zorvek
