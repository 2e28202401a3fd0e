// The Keccak-f[1600] chiplet as a table (layout.h, round_text.h), and the bus on which it offers its permutations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "program/program.h"
#include "program/service.h"

namespace zorvek {

// The bus "keccak_link". A key is the 25 lanes of a state and its rank: each permutation gives its input, then its
// output.
Service keccak_service();

// The endpoint of a table whose 25 lanes are the columns from `first_lane` on.
PermutationCheckSpec keccak_bus_endpoint(std::size_t first_lane, EmitSide side, std::size_t selector);

// For a table that starts with `blocks` permutations. The fingerprint depends on neither number.
Result<ChipletDef> keccak_chiplet_definition(std::uint64_t num_rows = 32, std::uint64_t blocks = 1);

}  // namespace zorvek
