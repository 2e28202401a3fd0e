// The Keccak-f[1600] chiplet as a table (layout.h, constraints.h), and the bus on which it offers its permutations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "program/program.h"
#include "program/service.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

// The bus "keccak_link". A key is the 25 lanes of a state and its rank: each permutation gives its input, then its
// output.
Service keccak_service();

// The endpoint of a table whose 25 lanes are the columns from `first_lane` on.
PermutationCheckSpec keccak_bus_endpoint(std::size_t first_lane, EmitSide side, std::size_t selector);

// For a table that starts with `blocks` permutations. The fingerprint depends on neither number.
Result<ChipletDef> keccak_chiplet_definition(std::uint64_t num_rows = 32, std::uint64_t blocks = 1);

// A transform for the first two rounds of a low table, an evaluator of the skip round of a high one, and `evaluate` for
// all other rounds.
std::unique_ptr<InlineKernel> keccak_chiplet_kernel(const KernelBinding& binding);

}  // namespace zorvek
