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

#include "base/cancel.h"
#include "base/error.h"
#include "commit/fold_pool.h"
#include "field/column_type.h"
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

// The lane mix of one narrow type in use.
struct NarrowMix {
  ColumnType type = ColumnType::Bit;
  std::vector<B256> map;  // L
};

// The weights r_i and pad positions of the claims are not kept: `for_each_batch_claim` reads them off the tables again.
struct BatchStatement {
  std::vector<UnitWeights> unit_weights;  // of each table
  std::vector<NarrowMix> narrow;          // in the order of their first claims
  B256 first_claim{};                     // the weight of the first claim's mask in the last claim
  LinearForm batch_row;                   // without the claims' own pad cells
  std::size_t first_wire = 0;

  std::size_t wire_count() const { return narrow.empty() ? 0 : CHAIN_WIRES; }
  std::size_t row_count() const { return 1 + 2 * wire_count(); }
};

// The batch's pad values start at `first_pad`.
Result<BatchStatement> build_batch_statement(const FoldPool& pool, std::span<const TableStatement> tables,
                                             const PublishedBatch& batch, std::size_t first_pad, std::size_t first_wire,
                                             CancelFlag cancel = {});

// Calls visit(type, r_i, position of p_i) for each claim, in table order. Cell l of a unit lies at tower bit l
// bits(type) of its word; only a next-row claim takes the factor eta^W.
template <class Visit>
Result<void> for_each_batch_claim(std::span<const TableStatement> tables, const BatchStatement& batch,
                                  CancelFlag cancel, const Visit& visit) {
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const TableStatement& table = tables[t];
    const UnitWeights& weights = batch.unit_weights.at(t);
    const std::vector<ExpansionUnit>& units = table.proof->expansion->units;
    for (std::size_t u = 0; u < units.size(); ++u) {
      ZORVEK_TRY(cancel.poll_at(u));
      const ExpansionUnit& unit = units[u];
      const std::size_t bits = column_type_bits(unit.storage);
      for (std::size_t l = 0; l < unit.slots.size(); ++l) {
        const B256 weight = TOWER_TO_POLYNOMIAL.at(l * bits) * weights.weights[u];
        visit(unit.storage, weight, table.pad.claimed_values + unit.slots[l]);
        if (!unit.next_row) continue;
        const std::size_t next = table.claim_index({unit.slots[l], true});
        visit(unit.storage, weights.next_power * weight, table.pad.claimed_values + next);
      }
    }
  }
  return {};
}

// Adds the batch's rows, row i times scales[i].
Result<void> lower_batch_claims(std::span<const TableStatement> tables, const BatchStatement& batch,
                                std::span<const B256> scales, LinearizedStatement& sum, CancelFlag cancel = {});

}  // namespace zorvek
