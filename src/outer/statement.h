// The statement of the zero-knowledge layer. Every value that the proof publishes is masked, so a verifier cannot check
// the equations in which its sumchecks end. They become affine rows over committed cells (linear_form.h) instead, and
// one random combination of the rows is proved by the opening.
//
// All of this is a function of public data. Three calls lead from it to the weights and the target:
//
//   statement = build_outer_statement(pool, tables, bus_challenges, batch)           the affine rows
//   scales    = row_scales(ceil_log2(N) draws of "outer_r_lin", N)                   N = statement.row_count()
//   linear    = build_linearized_statement(statement, scales)                        linear.weights(kind), target()
//
// and the claim is  sum_kind sum_i weights(kind)[i] cell(kind, i) = target.  With m data slots a row, R pad rows and g
// rows a wire group, cell i lies in slot i mod m of row i / m of its group; the groups Pad, X, Y and Z start at the
// rows 0, R, R + g and R + 2g. Every other slot of a message weighs zero.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "claims/logup/bus_challenges.h"
#include "claims/table_proof.h"
#include "commit/fold_pool.h"
#include "outer/batch_statement.h"
#include "outer/linear_form.h"
#include "outer/table_statement.h"

namespace zorvek {

// Rows, pad positions and wires are all numbered in the order of these members.
struct OuterStatement {
  std::vector<TableStatement> tables;
  BatchStatement batch;
  std::vector<LinearForm> balance_rows;  // the Permutation units, if any; then each Lookup bus, by ascending id

  std::size_t pad_length = 0;
  std::size_t wire_count = 0;

  std::size_t row_count() const;
};

// `tables` is in table order, and is borrowed by the result. Of each `TableProof` this reads:
//
//   definition, expansion (the pool's), public_inputs, rank_clocks, shape
//   alpha, zerocheck_point                       "alpha", "r_zerocheck"
//   zerocheck.point, claim_point                 the zerocheck's challenges, and `skip_point_weights` of them
//   zerocheck.final_value                        its last masked claim
//   logup_claims, helper_evals, claimed_values   masked, as published
//
// The pad positions follow from the shapes. The round messages are not needed: checking that the masked chains lead to
// the two kinds of final value is the verifier's own work.
Result<OuterStatement> build_outer_statement(const FoldPool& pool, std::span<const TableProof> tables,
                                             const BusChallenges& challenges, const PublishedBatch& batch,
                                             CancelFlag cancel = {});

// Scale i is the product of challenges[j] over the set bits j of i. Takes ceil_log2(count) challenges.
std::vector<B256> row_scales(std::span<const B256> challenges, std::size_t count);

// The sum of the rows, row i times scales[i].
Result<LinearizedStatement> build_linearized_statement(const OuterStatement& statement, std::span<const B256> scales,
                                                       CancelFlag cancel = {});

}  // namespace zorvek
