#include "poly/interpolation.h"

#include <array>

#include "base/check.h"
#include "field/sequences.h"
#include "field/tower.h"

namespace zorvek {
namespace {

// Whether adding one constant to the nodes swaps node i with node i xor `bit`, for every i.
bool swaps_by_translation(std::span<const B256> nodes, std::size_t bit) {
  if (nodes.size() % (2 * bit) != 0) return false;
  const B256 shift = nodes[0] + nodes[bit];
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i ^ bit] != nodes[i] + shift) return false;
  }
  return true;
}

// out[i] = the product of all factors but factor i, without a division.
std::vector<B256> products_of_others(std::span<const B256> factors) {
  std::vector<B256> out(factors.size());
  B256 before = B256::one();
  for (std::size_t i = 0; i < factors.size(); ++i) {
    out[i] = before;
    before *= factors[i];
  }
  B256 after = B256::one();
  for (std::size_t i = factors.size(); i-- > 0;) {
    out[i] *= after;
    after *= factors[i];
  }
  return out;
}

// 1 / prod_{j != i} (x_i + x_j) for i = 0, step, 2 step, ...
std::vector<B256> inverse_denominators(std::span<const B256> nodes, std::size_t step) {
  std::vector<B256> denominators;
  for (std::size_t i = 0; i < nodes.size(); i += step) {
    B256 product = B256::one();
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      if (j != i) product *= nodes[i] + nodes[j];
    }
    denominators.push_back(product);
  }
  ZORVEK_CHECK(batch_invert(denominators), "interpolation nodes are not distinct");
  return denominators;
}

}  // namespace

std::span<const B256> round_points(std::size_t count) {
  ZORVEK_CHECK(count <= MAX_ROUND_POINTS, "Degree too large for stack buffer");
  static const auto POINTS = [] {
    std::array<B256, MAX_ROUND_POINTS> points{};
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = from_tower(TowerB256::from_integer(k));
    return points;
  }();
  return std::span(POINTS).first(count);
}

std::vector<B256> lagrange_weights(std::span<const B256> nodes, const B256& t) {
  if (nodes.empty()) return {};
  // A translation that permutes the nodes keeps their differences, so the nodes of one coset share a denominator.
  std::size_t coset = 1;
  while (swaps_by_translation(nodes, coset)) coset *= 2;
  const std::vector<B256> inverses = inverse_denominators(nodes, coset);

  std::vector<B256> distances(nodes.begin(), nodes.end());
  for (B256& distance : distances) distance += t;
  std::vector<B256> weights = products_of_others(distances);
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] *= inverses[i / coset];
  return weights;
}

B256 interpolate(std::span<const B256> nodes, std::span<const B256> values, const B256& t) {
  ZORVEK_CHECK(nodes.size() == values.size(), "interpolation needs one value for each node");
  return dot_product(lagrange_weights(nodes, t), values);
}

B256 interpolate_round_poly(std::span<const B256> values, const B256& challenge) {
  return interpolate(round_points(values.size()), values, challenge);
}

}  // namespace zorvek
