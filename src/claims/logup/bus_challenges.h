// The challenges of the buses, all drawn after the trace has been committed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "field/b256.h"
#include "transcript/statement_binding.h"

namespace zorvek {

struct BusChallenges {
  B256 gamma;
  B256 beta;
  LookupBusPoints lookup_points;
};

// On a Lookup bus, row x of a table weighs scale eq(point, x): the table is the first rows of the bus's tallest one.
struct LookupWeight {
  std::vector<B256> point;
  B256 scale;
};

Result<LookupWeight> lookup_bus_weight(const BusChallenges& challenges, std::string_view bus_id, std::size_t num_vars);

}  // namespace zorvek
