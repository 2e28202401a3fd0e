// Witnesses of the Keccak chiplet, and statements that use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/statement.h"
#include "support/table_witness.h"

namespace zorvek::test {

// Lane x + 5 y, as an integer.
using KeccakState = std::array<std::uint64_t, 25>;

KeccakState keccak_round(const KeccakState& state, std::size_t round);
KeccakState keccak_f(KeccakState state);

std::vector<KeccakState> random_keccak_states(std::size_t count, std::uint64_t seed = 0);

// The chiplet's table for the permutations of these states. With num_rows 0 it is as low as it can be.
TableWitness keccak_witness(std::span<const KeccakState> inputs, std::size_t num_rows = 0);

// The chiplet, and a main table that requests `count` permutations of random states: 25 lanes and a selector, the input
// of permutation i on row 2 i and its output on row 2 i + 1.
Statement keccak_permutations_statement(std::size_t count, std::size_t chiplet_rows = 0);

// Knowledge of a message of this length whose SHA3-256 digest is the four public inputs, as little-endian words.
Statement sha3_256_statement(std::span<const std::uint8_t> message);

}  // namespace zorvek::test
