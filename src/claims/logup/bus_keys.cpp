/*
 * Turns an endpoint's key into an affine form by walking its sources in order and giving each
 * element the next power of beta.
 */
#include "claims/logup/bus_keys.h"

#include <bit>
#include <utility>
#include <variant>

#include "field/tower.h"

namespace zorvek {

BusKeyTerms bus_key_terms(const PermutationCheck& endpoint, const BusChallenges& challenges) {
  B256 power = B256::one();
  // Returns the power before the step, so the elements get 1, beta, beta^2 and so on.
  const auto next_power = [&] { return std::exchange(power, power * challenges.beta); };

  BusKeyTerms terms{.constant = challenges.gamma};
  for (const Source& source : endpoint.spec.sources) {
    if (source.is_clock()) {
      // Keeps a pointer into the endpoint, which must therefore outlive the terms.
      terms.clocks.push_back({&source, next_power()});
    } else if (const auto* constant = std::get_if<ConstantKey>(&source.key)) {
      terms.constant += next_power() * from_tower(constant->value());
    } else {
      for (const std::size_t column : source.columns()) terms.columns.push_back({column, next_power()});
    }
  }
  if (endpoint.spec.kind == BusKind::Permutation) {
    // After n elements the power already stands at beta^n, as the tag needs.
    terms.constant += power * from_tower(std::bit_cast<TowerB256>(bus_tag_hash(endpoint.bus_id)));
  }
  return terms;
}

}  // namespace zorvek
