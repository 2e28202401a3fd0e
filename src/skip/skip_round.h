// The skip round: the first k rounds of a table's zerocheck as one univariate round. The rows are cut into blocks of
// 2^k; with f_d(X) the interpolant of source f over block d (see skip_round_evaluator.h), the round polynomial is
//
//   R(X) = sum_d sum_t coefficient_t * prod_{f in factors_t} f_d(X),
//
// of degree below m 2^k, and is given by its values on the whole `SkipDomain`.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "field/b256.h"
#include "poly/product_terms.h"
#include "skip/skip_domain.h"
#include "skip/skip_round_evaluator.h"

namespace zorvek {

// A kernel's offer to evaluate the terms [first_term, end_term): whole constraints, and none that another offer
// covers. A null evaluator, or one that does not match, is passed over.
struct SkipKernel {
  const SkipRoundEvaluator* evaluator = nullptr;
  std::size_t first_term = 0;
  std::size_t end_term = 0;
};

// R(p(0)), ..., R(p(m 2^k - 1)), in polynomial form. No term may have more than m factors.
//
// The witness is taken on trust: each constraint, and the sum of the terms that have the equality factor but belong
// to no constraint (those of LogUp), is assumed to vanish on every row. Otherwise the result is not R, and the proof
// does not verify. Runs on the caller's worker pool and polls `cancel` once a block.
Result<std::vector<B256>> prove_skip_rounds(const LoweredConstraints& lowered, const SkipDomain& domain,
                                            std::span<const SkipKernel> kernels, CancelFlag cancel);

}  // namespace zorvek
