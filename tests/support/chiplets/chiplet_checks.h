// What the tests of every chiplet ask: does a witness satisfy the circuit, does the kernel equal the constraint tree,
// and does the kernel leave the proof as it is. A check returns an empty text when all is well, else what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chiplets/registry.h"
#include "program/virtual_columns.h"
#include "support/chiplets/pinned_columns.h"
#include "support/chiplets/requests.h"
#include "support/random.h"
#include "support/statement.h"

namespace zorvek::test {

// "pin of column 7, row 3" for the first pin that does not hold; else "root 12, row 5" for the first row with a root
// that is not zero. Buses and boundaries are not looked at.
std::string first_violation(const TableDef& table, const TableWitness& witness);

// Random bytes in every cell, the pinned ones too. On a valid witness all roots vanish, and a wrong order would hide.
TableWitness random_witness(const TableDef& table, std::size_t num_rows, Random& random);

// A table as the zerocheck sees it, at a random point and with a random alpha, and the kernels that the built-in
// registry resolves for it. Borrows the witness.
struct LoweredTable {
  LoweredTable(const TableDef& table, const TableWitness& witness, Random& random);

  VirtualColumns columns;  // the virtual ones
  LoweredConstraints lowered;
  InlineKernels kernels;
};

// How many of the table's roots are left to kernels. A failed binding is silent, and shows only here.
std::size_t roots_in_kernels(const TableDef& table, std::size_t num_rows);

// `evaluate` of each of the table's kernels against the tree, on random `B256` lines, from the points 0, 1 and 2 on.
// A table without a kernel fails.
std::string evaluate_difference(const TableDef& table, std::size_t num_rows);

// The same for `transform` on a random witness, in round 0 or 1. A kernel whose `matches` declines fails.
std::string transform_difference(const TableDef& table, std::size_t num_rows, std::size_t round);

// What `matches` of the table's one kernel says in a round.
bool kernel_matches(const TableDef& table, std::size_t num_rows, std::size_t round);

// Proves below the C interface, under `TEST_LABEL` and with a fixed seed. Throws if the prover fails.
std::vector<std::uint8_t> prove_with_registry(const Statement& statement, const ChipletRegistry& registry);

// Proves with the built-in kernels and with none; the proofs must be the same bytes.
std::string kernel_proof_difference(const Statement& statement);

}  // namespace zorvek::test
