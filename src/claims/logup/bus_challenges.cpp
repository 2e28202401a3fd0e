/*
 * Fits a lookup bus's point to a table that may be shorter than the bus's tallest one.
 */
#include "claims/logup/bus_challenges.h"

#include <span>

#include "field/tower.h"
#include "poly/eq_table.h"

namespace zorvek {

Result<LookupWeight> lookup_bus_weight(const BusChallenges& challenges, std::string_view bus_id, std::size_t num_vars) {
  const auto found = challenges.lookup_points.find(bus_id);
  if (found == challenges.lookup_points.end()) return protocol_error("LogUp", "lookup bus spec missing r_bus point");
  if (found->second.size() < num_vars) return protocol_error("LogUp", "r_bus shorter than table num_vars");

  LookupWeight weight{.point = from_tower(found->second), .scale = {}};
  // With five coordinates and num_vars 3, coordinates 3 and 4 are taken at row 0 and become the
  // scale. This must precede the resize, which drops them.
  weight.scale = eq_at_row(std::span(weight.point).subspan(num_vars), 0);
  weight.point.resize(num_vars);
  return weight;
}

}  // namespace zorvek
