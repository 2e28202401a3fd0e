// Weights at a skip point. After the skip round the k low variables of a table are bound by one challenge r, through
// the Lagrange weights L_v(r) of the 2^k base points of the skip domain; each later round binds one more variable to a
// coordinate c_i. The value of a column at that point is sum_x eqw(x) column[x], with
//
//   eqw(x) = L_{x mod 2^k}(r) * prod_i (bit i of (x >> k) ? c_i : 1 + c_i).
//
// Without a skip k is 0, the one block weight is 1, and eqw is the ordinary equality weight.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "field/b256.h"
#include "skip/skip_domain.h"
#include "skip/skip_plan.h"

namespace zorvek {

// L_v(r) for the 2^k base points: the weights with which the skip challenge folds a block of rows.
std::vector<B256> skip_lagrange_weights(const SkipDomain& domain, const B256& r);

// The Lagrange weights at r of all m 2^k points of the domain.
std::vector<B256> skip_lagrange_weights_at(const SkipDomain& domain, const B256& r);

// The point at which a table's sumcheck ends.
struct SkipPointWeights {
  B256 sum;                       // the sum of `weights`
  std::vector<B256> weights;      // L_v(r), for the rows whose low k bits are v
  std::vector<B256> coordinates;  // c_i, lowest variable first

  // k.
  std::size_t block_vars() const;
  std::size_t num_vars() const { return block_vars() + coordinates.size(); }
  // eqw(row).
  B256 row_weight(std::size_t row) const;
};

// `point` is the sumcheck's: the skip challenge first, if the plan has a skip, then one challenge for each round.
Result<SkipPointWeights> skip_point_weights(const SkipPlan& plan, std::span<const B256> point);

// sum_x eqw(x) eq(q, x): the value of the equality indicator of the ordinary point q at the skip point.
Result<B256> eq_skip_point_weights(const SkipPointWeights& point, std::span<const B256> q);

// eqw(x) = low[x mod 2^split] * high[x >> split].
struct SplitEqWeights {
  std::vector<B256> low;
  std::vector<B256> high;
};

// Needs block_vars() <= split <= num_vars().
Result<SplitEqWeights> split_eq_weights(const SkipPointWeights& point, std::size_t split);

}  // namespace zorvek
