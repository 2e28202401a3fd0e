#include "program/logup_units.h"

namespace zorvek {

std::vector<LogupUnit> table_units(std::span<const PermutationCheck> endpoints, std::size_t m) {
  // The constraint of a pair is cubic, and the equality indicator is a fourth factor.
  const bool may_pair = m >= 4;
  std::vector<LogupUnit> units;
  std::optional<std::size_t> unpaired;
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    const bool lookup = endpoints[i].spec.kind == BusKind::Lookup;
    if (!lookup && unpaired) {
      units[*unpaired].second = i;
      unpaired.reset();
    } else {
      if (!lookup && may_pair) unpaired = units.size();
      units.push_back({.first = i, .lookup = lookup});
    }
  }
  return units;
}

}  // namespace zorvek
