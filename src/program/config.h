// What a proof is asked for besides its program: the protocol's parameters and the public part of the statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/tower.h"

namespace zorvek {

struct ProverConfig {
  std::size_t num_queries = 0;        // positions opened in the fold rounds
  std::size_t min_security_bits = 0;  // every phase must reach this estimate; 0 sets no floor
  std::size_t outer_queries = 0;      // positions opened in the outer layer
  bool zero_knowledge = false;
  std::size_t log_inv_rate = 0;     // the code's rate is 2^-log_inv_rate
  std::size_t fold_arity_log = 0;   // variables bound from one fold layer to the next
  std::size_t early_stop_vars = 0;  // variables of the final layer, which is sent whole

  bool operator==(const ProverConfig&) const = default;
};

struct Instance {
  std::vector<TowerB256> public_inputs{};
  std::uint64_t num_rows = 0;  // height of the main table
};

}  // namespace zorvek
