// The sumcheck of the evaluation batch: degree 2, over all groups at once, lowest variable first. A group that has
// fewer variables than there are rounds is multiplied by eq(x_j, 0) = 1 + x_j for each round j that it waits out.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "claims/batch/batch_tables.h"
#include "commit/one_time_pad.h"
#include "field/b256.h"
#include "field/tower.h"
#include "transcript/transcript.h"

namespace zorvek {

struct EvaluatorSumcheckOutput {
  std::vector<std::vector<TowerB256>> round_messages;
  std::vector<B256> point;
  TowerB256 final_val{};
  B256 final_sum{};
};

// Leaves each group with one pair ([U], [V]) for each of its masters. `masked_claim` is what a verifier computes from
// the masked claimed values; it is read only with a pad.
Result<EvaluatorSumcheckOutput> prove_evaluator_sumcheck(std::size_t rounds, std::span<MasterGroup> groups,
                                                         Transcript& transcript, CancelFlag cancel, OneTimePad* pad,
                                                         B256 masked_claim);

}  // namespace zorvek
