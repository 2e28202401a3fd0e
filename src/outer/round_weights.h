// How the masks travel through a sumcheck. A round publishes the values 1, 2, ... of its polynomial, each plus a pad
// cell; value 0 is the running claim plus the first few of them, and the next claim is sum_i L_i(challenge) value_i.
// All of that is linear, so the last masked claim differs from the true one by a linear form in the pad cells.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "outer/linear_form.h"
#include "skip/skip_plan.h"

namespace zorvek {

struct RoundWeightBlock {
  std::size_t first_position = 0;  // of the pad cell of value 1; the others follow
  std::vector<B256> weights;       // L_0 .. at the round's challenge
  std::size_t summed = 0;          // value 0 is the claim plus the values 1 .. summed
};

// Ordinary rounds that publish `degree` values each, from pad position `start` on.
std::vector<RoundWeightBlock> round_weight_blocks(std::span<const B256> challenges, std::size_t degree,
                                                  std::size_t start);

// The same, after a skip round if the plan has one.
Result<std::vector<RoundWeightBlock>> zerocheck_round_blocks(const SkipPlan& plan, std::span<const B256> challenges,
                                                             std::size_t degree, std::size_t start);

// From the mask of the first claim to the mask of the last.
std::vector<CellTerm> chain_round_weights(std::vector<CellTerm> terms, std::span<const RoundWeightBlock> blocks);

}  // namespace zorvek
