// Who evaluates which terms of a table in the sumcheck rounds. Every term goes to exactly one of
//
//   a chiplet's kernel, which covers a range of constraints;
//   a `TermKernel`, one for the eq-weighted and one for the plain terms of each degree, so that terms of low degree
//     are evaluated at few points;
//   the list of single-row terms: plain terms with the indicator of one row as a factor (boundary constraints), which
//     are zero on all pairs but one.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "poly/product_terms.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

// One kernel's share of every round polynomial.
struct RoundShare {
  const InlineKernel* kernel;
  std::size_t degree;  // in the round variable, without the equality indicator; at least 1
  bool eq_weighted;
};

struct SingleRowTerm {
  const ProductTerm* term;
  std::size_t row;  // of the stored table
};

// Borrows the terms and the chiplets' kernels.
struct RoundPlan {
  RoundPlan(const LoweredConstraints& lowered, std::span<const std::unique_ptr<InlineKernel>> kernels);

  std::size_t eq_degree = 1;  // the largest degree of an eq-weighted share
  std::vector<RoundShare> shares;
  std::vector<SingleRowTerm> single_row_terms;
  InlineKernels term_kernels;
};

}  // namespace zorvek
