// What the evaluation batch leaves to be shown. Its sumcheck started at sum_i r_i mix_i(masked value i), which differs
// from the true sum by sum_i r_i mix_i(p_i), p_i being the pad cell of claim i. For a claim on a narrow cell, mix is
// only GF(2)-linear. With the coefficients L of `lane_mix_polynomial` (frobenius.h),
//
//   r mix(p) = r L[0] p + sum_{0 < j < 256} (L[j] r^(2^j) p)^(2^(256 - j)).
//
// The brackets are linear in p. Let t_(255-j) be the sum of bracket j over all narrow claims; Horner's rule then takes
// 255 squarings, each one a wire with y_k = x_k:
//
//   x_254 = t_254,   x_k = t_k + z_(k+1),   and z_0 is the sum of all the powers.
//
// The rows are the batch row (the last masked claim, unmasked, is the summand at the point) and, if there is a narrow
// claim, for each k the row of x_k and the row y_k = x_k.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "commit/fold_pool.h"
#include "field/tower.h"
#include "outer/linear_form.h"
#include "outer/outer_counts.h"
#include "outer/table_statement.h"

namespace zorvek {

// The evaluation batch as a verifier sees it (claims/eval_batch.h).
struct PublishedBatch {
  B256 eta{};                       // "eval_eta"
  std::span<const B256> rho;        // "eval_rho"
  std::span<const TowerB256> rmix;  // "eval_rmix"; empty when none was drawn
  std::span<const B256> point;      // the challenges of its rounds
  B256 final_val{};                 // the last masked claim
  B256 final_sum{};                 // the summand at `point`, which follows from "eval_masters"
};

// The claims on the cells of one narrow type.
struct NarrowClaims {
  ColumnType type = ColumnType::Bit;
  std::vector<B256> map;               // L
  std::vector<B256> weights;           // r_i
  std::vector<std::size_t> positions;  // of p_i
};

struct BatchStatement {
  LinearForm batch_row;
  std::vector<NarrowClaims> narrow;  // one entry for each narrow type in use
  std::size_t first_wire = 0;

  std::size_t wire_count() const { return narrow.empty() ? 0 : CHAIN_WIRES; }
  std::size_t row_count() const { return 1 + 2 * wire_count(); }
};

// The batch's pad values start at `first_pad`.
Result<BatchStatement> build_batch_statement(const FoldPool& pool, std::span<const TableStatement> tables,
                                             const PublishedBatch& batch, std::size_t first_pad,
                                             std::size_t first_wire);

// Adds the batch's rows, row i times scales[i].
void lower_batch_claims(const BatchStatement& batch, std::span<const B256> scales, LinearizedStatement& sum);

}  // namespace zorvek
