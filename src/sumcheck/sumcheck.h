// The zerocheck of one table: a sumcheck of its `LoweredConstraints` F over the table's 2^n rows. In transcript order:
//
//   "skip_poly", "skip_r"          with a skip: the m 2^k values of the skip round, which binds k variables
//   "round_poly", "challenge_r"    for each other variable: the m + 1 values of the round polynomial
//   "final_val"                    F at the point of the challenges
//
// With a pad, every value but the first of each list is masked by the next pad value, and the first follows from the
// masked claim by the sum rule; "final_val" is then the last masked claim.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "commit/one_time_pad.h"
#include "field/b256.h"
#include "field/tower.h"
#include "poly/product_terms.h"
#include "skip/skip_plan.h"
#include "sumcheck/inline_kernel.h"
#include "transcript/transcript.h"

namespace zorvek {

struct SumcheckProof {
  TowerB256 final_value{};
  std::vector<TowerB256> skip_values;               // as published, without value 0; empty without a skip
  std::vector<std::vector<TowerB256>> round_polys;  // as published, each without value 0
  std::vector<B256> point;                          // the skip challenge, if any, then one challenge for each round
  SecretVector<B256> claim_values;                  // every source at that point, unmasked
};

struct SumcheckInput {
  const LoweredConstraints& lowered;
  std::size_t m = 0;  // the degree bound of the table's shape
  SkipPlan plan{};
  std::span<const std::unique_ptr<InlineKernel>> kernels{};
  B256 masked_claim{};  // the claimed sum, built from masked values; read only with a pad
};

// Takes (m 2^k - 1 with a skip) + m (n - k) values of `pad`, which may be null. The witness is taken on trust: if a
// constraint fails on some row, the result is a proof that does not verify. A term with more than 15 factors is
// refused before anything is absorbed.
Result<SumcheckProof> prove_sumcheck(const SumcheckInput& input, Transcript& transcript, OneTimePad* pad,
                                     CancelFlag cancel = {});

}  // namespace zorvek
