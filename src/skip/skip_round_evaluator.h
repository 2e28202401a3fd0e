// The interface through which some of a table's constraints are evaluated in the skip round by code made for them.
//
// Block d is the rows d 2^k ... d 2^k + 2^k - 1. For a source f, f_d(X) is the polynomial of degree below 2^k with
// f_d(p(v)) = f[d 2^k + v] on the base points of the `SkipDomain` (a next-row source reads row d 2^k + v + 1, and row
// 0 after the last). An evaluator stands for a run T of whole constraints' terms, each with the equality factor left
// out, and so for the polynomials
//
//   G_d(X) = sum_{t in T} coefficient_t * prod_{f in factors_t, f != eq} f_d(X).
//
// The coefficients include the constraints' weights alpha^i. The equality factor is the round's business.
//
// If no term has more than b such factors, G_d has degree below b 2^k, and since it vanishes on coset 0 (the rows),
// its values on cosets 1 ... b - 1 determine it. Those are all that an evaluator delivers:
//
//   out[skip_value_region(plan, b).start + (c - 1) 2^k + v] += G_d(p(c 2^k + v)),   1 <= c < b,  v < 2^k.
//
// Any b from the true degree up to m will do. An evaluator may also split its constraints by degree and add each
// share into its own region; a share must be made of whole constraints, so that it vanishes on the rows by itself.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "field/b256.h"
#include "poly/product_terms.h"
#include "skip/skip_domain.h"
#include "skip/skip_plan.h"

namespace zorvek {

// Where the values of one degree lie in a block's output.
struct SkipValueRegion {
  std::size_t start;
  std::size_t size;
};

// The region of degree b, 1 <= b <= m: (b - 1) 2^k values. The regions follow one another by rising degree.
inline SkipValueRegion skip_value_region(const SkipPlan& plan, std::size_t degree) {
  return {.start = ((degree - 1) * (degree - 2) / 2) << plan.k, .size = (degree - 1) << plan.k};
}

// The length of a block's output: the regions of the degrees 2 ... m.
inline std::size_t skip_value_buffer_len(const SkipPlan& plan) { return (plan.m * (plan.m - 1) / 2) << plan.k; }

// The working state of one evaluator on one thread.
class SkipBlockEvaluator {
 public:
  virtual ~SkipBlockEvaluator() = default;

  // Adds the values of G_block into `out` (`skip_value_buffer_len` values) as above. Blocks come in any order, and
  // nothing may carry over from one to the next. Should not allocate, and must not start a parallel loop.
  virtual void evaluate(std::size_t block, std::span<B256> out) = 0;
};

// Read only, and shared by all workers.
class SkipRoundEvaluator {
 public:
  virtual ~SkipRoundEvaluator() = default;

  // Whether this evaluator can serve a table with these sources under this plan. If not, the round evaluates its
  // terms like any others.
  virtual bool matches(std::span<const LoweredSource> sources, const SkipPlan& plan) const = 0;

  // Called at most once for each worker, possibly at the same time, and only after `matches` has agreed. This
  // evaluator, `sources` and `domain` outlive the result, which may keep references to them.
  virtual std::unique_ptr<SkipBlockEvaluator> prepare(std::span<const LoweredSource> sources,
                                                      const SkipDomain& domain) const = 0;
};

}  // namespace zorvek
