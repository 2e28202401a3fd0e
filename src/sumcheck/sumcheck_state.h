// The rounds of one table's sumcheck. The round variable X is the lowest row bit that is still free, and pair p is the
// rows 2p and 2p + 1. With z = (z_0, z_1, ...) the coordinates of the zerocheck point that are still free and c the
// equality factor of the bound ones, the round polynomial is
//
//   s(X) = (1 + z_0 + X) * A(X) + P(X),
//   A(X) = c * sum_p eq((z_1, z_2, ...), p) * (the eq-weighted terms on pair p, without their last factor),
//   P(X) = sum_p (the plain terms on pair p).
//
// No point is evaluated that is known otherwise. On the stored table the constraints vanish, so A(0) = A(1) = 0; later
// A(0) follows from s(0) + s(1) = claim; and a polynomial of degree d is extended from its first d + 1 values.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "base/buffer.h"
#include "base/secret.h"
#include "field/b256.h"
#include "poly/interpolation.h"
#include "poly/product_terms.h"
#include "poly/round_source.h"
#include "sumcheck/inline_kernel.h"
#include "sumcheck/round_plan.h"

namespace zorvek {

class SumcheckState {
 public:
  // Borrows the terms, the columns and the kernels. No term has more than m factors, and 1 <= m <= 15.
  SumcheckState(const LoweredConstraints& lowered, std::size_t m,
                std::span<const std::unique_ptr<InlineKernel>> kernels = {});

  [[nodiscard]] std::size_t remaining_variables() const { return sources_.remaining_variables(); }

  // s(x_0) .. s(x_m), given s(0) + s(1). The claim is not read while no variable is bound.
  SecretVector<B256> round_values(const B256& claim);

  // Binds the first k variables with the 2^k Lagrange weights of the skip challenge.
  void fold_skip_variables(std::span<const B256> weights) { sources_.fold_skip_variables(weights); }

  // Binds X to r.
  void bind(const B256& r) { sources_.bind(r); }

  // The value of every source, once all variables are bound.
  [[nodiscard]] SecretVector<B256> claim_values() const { return sources_.claim_values(); }

 private:
  using Values = std::array<B256, MAX_ROUND_POINTS>;

  // A share as one round treats it: it is evaluated at the points [first_point, end_point).
  struct Task {
    std::size_t share;
    std::size_t first_point;
    std::size_t end_point;
  };

  // One worker's memory, kept from round to round.
  struct RoundScratch {
    Buffer<RowPair> block;
    std::vector<std::unique_ptr<KernelScratch>> kernels;  // by share; made on first use
  };

  [[nodiscard]] std::vector<Task> tasks_from(std::size_t first_point) const;
  std::vector<Values> evaluate_shares(std::span<const Task> tasks, std::span<const B256> pair_weights);
  std::vector<B256> evaluate_pairs(std::span<const Task> tasks, const SourceSelection& selection,
                                   std::span<const B256> pair_weights, std::size_t first_pair, std::size_t end_pair);
  [[nodiscard]] Values single_row_values() const;
  void extend(Values& values, std::size_t known);

  std::size_t m_;
  RoundPlan plan_;
  RoundSources sources_;
  std::size_t block_pairs_;  // read from the sources at a time
  std::vector<RoundScratch> scratches_;
  // Entry n, once needed: for each point from x_n to x_m, its Lagrange weights over x_0 .. x_{n-1}.
  std::array<std::vector<std::vector<B256>>, MAX_ROUND_POINTS + 1> extrapolation_;
};

}  // namespace zorvek
