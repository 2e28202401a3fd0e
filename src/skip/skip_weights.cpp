/*
 * Builds the weights that evaluate a column at the point where a sumcheck with a skip ends.
 * `skip_point_weights` turns the first challenge into the Lagrange weights of one block and keeps
 * the later ones as coordinates. The other functions rely on the row weight being the product of
 * these two parts.
 */
#include "skip/skip_weights.h"

#include "base/bits.h"
#include "field/sequences.h"
#include "poly/eq_table.h"
#include "poly/interpolation.h"

namespace zorvek {

std::vector<B256> skip_lagrange_weights(const SkipDomain& domain, const B256& r) {
  return lagrange_weights(domain.points().first(domain.plan().block_size()), r);
}

std::vector<B256> skip_lagrange_weights_at(const SkipDomain& domain, const B256& r) {
  return lagrange_weights(domain.points(), r);
}

std::size_t SkipPointWeights::block_vars() const { return log2_exact(weights.size()); }

B256 SkipPointWeights::row_weight(std::size_t row) const {
  // With k = 2, row 13 takes block weight 13 % 4 = 1 and the equality weight of row 13 / 4 = 3
  // over the coordinates.
  return weights[row % weights.size()] * eq_at_row(coordinates, row / weights.size());
}

Result<SkipPointWeights> skip_point_weights(const SkipPlan& plan, std::span<const B256> point) {
  // Lagrange weights interpolate the constant 1, so they always sum to it.
  SkipPointWeights result{.sum = B256::one(), .weights = {B256::one()}};
  // Without a skip the single weight 1 stays, and the whole point becomes coordinates.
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
  const EqTable block_eq = eq_table(q.first(k));
  // Both eq(q, x) and eqw(x) split at bit k of x, so the sum over all rows is a sum over one block
  // times one equality value.
  return dot_product(block_eq, point.weights) * eq_at_point(q.subspan(k), point.coordinates);
}

Result<SplitEqWeights> split_eq_weights(const SkipPointWeights& point, std::size_t split) {
  // Lagrange weights do not factor bit by bit, so the low part has to hold whole blocks.
  if (split < point.block_vars() || split > point.num_vars()) {
    return protocol_error("skip", "weight split falls inside the skip block");
  }
  const std::span<const B256> coordinates = point.coordinates;
  const std::size_t low_coordinates = split - point.block_vars();
  const EqTable middle = eq_table(coordinates.first(low_coordinates));
  const EqTable high = eq_table(coordinates.subspan(low_coordinates));
  return SplitEqWeights{.low = tensor_product(middle, point.weights), .high = {high.begin(), high.end()}};
}

}  // namespace zorvek
