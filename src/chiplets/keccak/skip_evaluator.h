// The Keccak chiplet's share of the skip round, for blocks of 64 rows on a domain of four cosets in B8.
//
// That share is G = s Q, with s the interpolant of `round_active` and Q = sum_k w_k E_k. Every E_k is quadratic in the
// state bits, so Q is known from the rows, where E_k is a bit, and from coset 1, where it is a byte. Only the one
// polynomial Q is extended to coset 2, the last that G needs.
#pragma once

#include <memory>
#include <span>

#include "chiplets/row_kernel.h"
#include "skip/skip_round_evaluator.h"

namespace zorvek {

class KeccakSkipEvaluator final : public SkipRoundEvaluator {
 public:
  // The roots of `KeccakText`; they are borrowed.
  explicit KeccakSkipEvaluator(const BoundRoots& roots) : roots_(roots) {}

  // Takes that one plan, with each lane of the state in one `B64` column and the selectors stored as bits.
  [[nodiscard]] bool matches(std::span<const LoweredSource> sources, const SkipPlan& plan) const override;

  [[nodiscard]] std::unique_ptr<SkipBlockEvaluator> prepare(std::span<const LoweredSource> sources,
                                                            const SkipDomain& domain) const override;

 private:
  const BoundRoots& roots_;
};

}  // namespace zorvek
