// Witnesses and statements of the modexp chiplet. The base must be below the modulus.
#pragma once

#include <array>
#include <cstddef>

#include "chiplets/modexp/layout.h"
#include "support/chiplets/big_number.h"
#include "support/statement.h"

namespace zorvek::test {

// The claim that result = base^65537 mod modulus.
struct ModexpClaim {
  BigNumber modulus{};
  BigNumber base{};
  BigNumber result{};
};

// A true claim with a 2048-bit modulus. Its result was computed outside this project.
ModexpClaim known_modexp_claim();

// What one block proves: multiplicand * multiplier = quotient * modulus + result.
struct ModexpBlock {
  BigNumber multiplicand{};
  BigNumber multiplier{};
  BigNumber quotient{};
  BigNumber result{};
};
using ModexpBlocks = std::array<ModexpBlock, modexp::BLOCKS>;

ModexpBlocks modexp_blocks(const BigNumber& modulus, const BigNumber& base);

// The chiplet's 1024 rows (51 MB). The blocks are taken as they are, so that a test may cheat in them.
TableWitness modexp_witness(const BigNumber& modulus, const BigNumber& base, const ModexpBlocks& blocks);

// The chiplet computes the true result, and the main table requests the claimed one: its columns are the 64 limbs each
// of the modulus, the base and the result, and the selector.
Statement modexp_statement(const ModexpClaim& claim);

inline Statement modexp_benchmark_statement() { return modexp_statement(known_modexp_claim()); }

}  // namespace zorvek::test
