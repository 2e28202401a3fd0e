// The key of a bus endpoint on a row: with its elements v_0 .. v_{n-1},
//
//   key = sum_j beta^j v_j + beta^n tag,
//
// where the tag is the hash of the bus id on a Permutation bus and zero on a Lookup bus. An element is a column's cell,
// a constant, or a clock: a function of the row index alone.
#pragma once

#include <cstddef>
#include <vector>

#include "claims/logup/bus_challenges.h"
#include "field/b256.h"
#include "program/bus.h"

namespace zorvek {

struct ColumnKeyTerm {
  std::size_t column = 0;
  B256 coefficient;
};

struct ClockKeyTerm {
  const Source* source = nullptr;  // RowIndexLeBytes, RowIndexByte or EmitRank; it lies in the endpoint
  B256 coefficient;
};

// The denominator gamma + key, as an affine form in columns and clocks. Both lists are in key order.
struct BusKeyTerms {
  B256 constant;  // gamma, the constant elements and the tag
  std::vector<ColumnKeyTerm> columns;
  std::vector<ClockKeyTerm> clocks;
};

BusKeyTerms bus_key_terms(const PermutationCheck& endpoint, const BusChallenges& challenges);

}  // namespace zorvek
