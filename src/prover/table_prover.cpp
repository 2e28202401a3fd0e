/*
 * Proves one table by folding its constraints, boundary conditions, mask and LogUp terms into a
 * single sumcheck, then publishing the values that the sumcheck leaves to be checked at its final
 * point. One running weight, a power of alpha, passes through the terms in a fixed order and keeps
 * them apart. The transcript and the pad are used in sequence, so each group of values is masked
 * first and absorbed next. Unmasked values stay in local buffers for the later steps that still
 * need them.
 */
#include "prover/table_prover.h"

#include <utility>
#include <vector>

#include "claims/claim_values.h"
#include "sumcheck/lowering.h"
#include "sumcheck/masking.h"
#include "sumcheck/sumcheck.h"

namespace zorvek {
namespace {

// Adds weight [x = row] (column(x) + value).
Result<void> add_boundary_terms(LoweredConstraints& lowered, const BoundaryConstraint& boundary,
                                const TableContext& table, const B256& weight) {
  const std::span<const PolyVariant> columns = table.buses.columns;
  if (boundary.row_idx >= pow2(table.shape.num_vars)) {
    return protocol_error("boundary", "boundary row_idx exceeds trace height");
  }
  if (boundary.col_idx >= columns.size()) return protocol_error("boundary", "boundary col_idx exceeds trace width");
  const B256 value = from_tower(ZORVEK_TRY(boundary_value(boundary.target, table.public_inputs)));

  const PolyVariant at_row = PolyVariant::row_indicator(boundary.row_idx, table.shape.num_vars);
  lowered.add_term(weight, {columns[boundary.col_idx], at_row});
  // In characteristic 2 the sum column + value is zero exactly when the two are equal. The product
  // with the row indicator is split into two terms, as the value is a constant that can go into
  // the weight.
  lowered.add_term(weight * value, {at_row});
  return {};
}

// Runs the zerocheck into `proof`, and returns the unmasked values of the helper planes at the claim point.
Result<SecretVector<B256>> prove_zerocheck(const TableContext& table, const SharedContext& shared, TableProof& proof,
                                           Transcript& transcript) {
  const TableDef& definition = table.definition;
  const B256& alpha = proof.alpha;
  if (table.buses.columns.size() != definition.num_columns) {
    return protocol_error("air", "virtual trace width mismatch");
  }
  LoweredConstraints lowered = ZORVEK_TRY(lower_table_constraints(definition.constraint_ast, table.buses.columns,
                                                                  proof.zerocheck_point, alpha, shared.cancel));
  const InlineKernels kernels = ZORVEK_TRY(resolve_inline_kernels(shared.kernels, definition, lowered, shared.cancel));

  // The constraints have used the powers below this one. With 3 roots and 2 boundary constraints,
  // the boundaries take alpha^3 and alpha^4, the mask alpha^5, and LogUp starts at alpha^6, or at
  // alpha^5 without a mask.
  B256 weight = pow(alpha, definition.constraint_ast.roots.size());
  for (const BoundaryConstraint& boundary : definition.boundary_constraints) {
    ZORVEK_TRY(add_boundary_terms(lowered, boundary, table, weight));
    weight *= alpha;
  }

  SecretBuffer<B128> mask;
  if (table.shape.mask_count != 0) {
    mask.resize(pow2(table.shape.num_vars));
    // The mask is generated again from the table's seed and lane. Both must be those of the
    // committed column, or the sumcheck would run on a different mask.
    generate_mask_values(table.seed, shared.pool.plan.entries[table.table_index].lane, 0, mask);
    const auto cells = ColumnBuffer::of<B128>(ColumnType::B128, mask);
    lowered.add_term(weight, {PolyVariant::Column{cells, false}});
    lowered.add_term(weight, {PolyVariant::Column{cells, true}});
    weight *= alpha;
  }

  const LogupTerms logup =
      ZORVEK_TRY(prove_logup(lowered, table.buses, table.logup_data, shared.bus_challenges, weight, alpha));

  // The claim comes from the LogUp part alone: for a valid witness the constraint, boundary and
  // mask terms sum to zero. It uses the masked claims, which are the ones in the transcript.
  const SumcheckInput input{.lowered = lowered,
                            .m = table.shape.m,
                            .plan = SkipPlan::choose(table.shape),
                            .kernels = kernels,
                            .masked_claim = logup_claimed_sum(proof.logup_claims, weight, alpha)};
  proof.zerocheck = ZORVEK_TRY(prove_sumcheck(input, transcript, shared.pad, shared.cancel));
  proof.claim_point = ZORVEK_TRY(skip_point_weights(input.plan, proof.zerocheck.point));

  // Taken out of the proof, because these evaluations are unmasked.
  const SecretVector<B256> source_values = std::exchange(proof.zerocheck.claim_values, {});
  SecretVector<B256> helper_values;
  helper_values.reserve(logup.plane_sources.size());
  for (const SourceIndex plane : logup.plane_sources) helper_values.push_back(source_values[plane]);
  return helper_values;
}

}  // namespace

Result<TableProof> run_table_prover(const TableContext& table, const SharedContext& shared, Transcript& transcript) {
  ZORVEK_TRY(shared.cancel.poll());
  const PoolTable& committed = shared.pool.tables[table.table_index];
  TableProof proof{.definition = &table.definition,
                   .expansion = &committed.expansion,
                   .public_inputs = table.public_inputs,
                   .rank_clocks = table.buses.rank_clocks,
                   .shape = table.shape};

  proof.logup_claims = ZORVEK_TRY(mask_values(table.logup_data.claims, shared.pad));
  // The claims are absorbed before alpha is drawn, so they cannot be fitted to the weights that
  // batch them.
  absorb_logup_claims(transcript, proof.logup_claims);

  proof.alpha = transcript.challenge_element("alpha");
  proof.zerocheck_point = draw_zerocheck_point(transcript, table.shape.num_vars);

  const SecretVector<B256> helper_values = ZORVEK_TRY(prove_zerocheck(table, shared, proof, transcript));

  // Masks a copy, since claim_values() below still needs the plain helper values.
  proof.helper_evals = ZORVEK_TRY(mask_values(helper_values, shared.pad));
  absorb_logup_h_evals(transcript, proof.helper_evals);

  SecretVector<B256> values = ZORVEK_TRY(
      claim_values(committed, shared.sources, table.unit_columns, helper_values, proof.claim_point, shared.cancel));
  // Nothing needs the plain values after this, so they are masked in place before they enter the
  // proof and the transcript.
  ZORVEK_TRY(mask_in_place(values, shared.pad));
  proof.claimed_values = std::move(values);
  ZORVEK_TRY(transcript.absorb_elements("claimed_val", proof.claimed_values, shared.cancel));
  return proof;
}

}  // namespace zorvek
