// The evaluation domain of the skip round. With beta_1 = 1, beta_2, ... the Cantor basis (beta_{j+1}^2 + beta_{j+1} =
// beta_j), point i of the domain is
//
//   p(i) = sum_j bit_j(i) beta_{j+1},   i < m 2^k.
//
// The first 2^k points are a subspace D, whose point v stands for row v of a block of 2^k rows. Coset c is the points
// p(c 2^k + v) = p(c 2^k) + p(v). The basis of B8 begins that of B16, so a point is the same element whatever the
// plan's lane, and the first 256 points lie in B8.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "field/b256.h"
#include "skip/skip_plan.h"

namespace zorvek {

class SkipDomain {
 public:
  // Fails unless 1 <= k <= MAX_K and the domain fits the plan's lane field, as it does for every plan with a skip from
  // `SkipPlan::choose`.
  static Result<SkipDomain> create(const SkipPlan& plan);

  const SkipPlan& plan() const { return plan_; }

  // p(0), ..., p(m 2^k - 1).
  std::span<const B256> points() const { return points_; }

  // `values` holds whole cosets, from coset 0 on, and at most m of them. Takes the first `known_cosets` (at least 1)
  // as the values of a polynomial of degree below known_cosets * 2^k and fills the other cosets with its values.
  // Allocates nothing.
  void extend(std::span<B256> values, std::size_t known_cosets) const;

 private:
  explicit SkipDomain(const SkipPlan& plan);

  SkipPlan plan_;
  std::vector<B256> points_;
  std::vector<std::vector<B256>> coset_weights_;  // at b m + c: the Lagrange weights of p(0) ... p(b - 1) at p(c)
};

}  // namespace zorvek
