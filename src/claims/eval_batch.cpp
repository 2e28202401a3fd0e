/*
 * Reduces the claimed values of all tables to one evaluation for each committed polynomial that is
 * not a mask, by way of a single sumcheck. Shapes are checked first, then the challenges are
 * drawn, and each table then adds its master groups under unit weights made from eta and rho. The
 * sumcheck runs over all groups together and fixes the common point, from which the fold vectors
 * are derived last. Prover and verifier have to follow the same transcript order: eta, rho, rmix,
 * the sumcheck, the master evaluations.
 */
#include "claims/eval_batch.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string_view>
#include <utility>

#include "claims/batch/batch_tables.h"
#include "claims/batch/evaluator_sumcheck.h"
#include "claims/batch/lane_mix.h"
#include "claims/batch/source_reduction.h"

namespace zorvek {
namespace {

// Settles the sizes that later code indexes by. A pool that does not match the caller's lists is
// an invariant violation, while a table proof of the wrong shape is a protocol error.
Result<void> check_shapes(const FoldPool& pool, std::span<const TableProof> tables,
                          std::span<const ColumnSourceSet> sources) {
  if (tables.size() != pool.tables.size()) return invariant_violation("ev01");
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const ExpansionTable& expansion = pool.tables[t].expansion;
    const SkipPointWeights& point = tables[t].claim_point;
    // With 10 slots and 3 next-row slots there must be 13 values, and next-row index 2 is then
    // read at position 12.
    if (tables[t].claimed_values.size() != expansion.total_slots + expansion.next_row_slots) {
      return protocol_error("evaluator", "ev05");
    }
    if (!std::has_single_bit(point.weights.size()) || point.num_vars() != pool.tables[t].num_vars) {
      return protocol_error("evaluator", "ev06");
    }
  }
  // The comparison also fails when the lengths differ, so a missing or surplus source set is
  // caught here too.
  if (!std::ranges::equal(pool.plan.entries, sources, &FoldPlanEntry::describes)) return invariant_violation("ev07");
  return {};
}

void draw_challenges(const FoldPool& pool, Transcript& transcript, EvalBatch& batch) {
  transcript.absorb_bytes("eval_batch_start", std::string_view());
  batch.eta = transcript.challenge_element("eval_eta");
  batch.rho = transcript.challenge_elements("eval_rho", pool.max_log_width);
  // Without narrow columns in any table rmix stays empty and nothing is drawn, so a verifier has
  // to decide this from the same expansion tables.
  if (std::ranges::any_of(pool.tables, [](const PoolTable& table) { return has_narrow_columns(table.expansion); })) {
    for (std::size_t i = 0; i < LANE_MIX_CHALLENGES; ++i) batch.rmix.push_back(transcript.challenge("eval_rmix"));
  }
}

// A table's share of the batch, from its claimed values. Cell j of a unit lies at tower bit j bits(J) of its word.
Result<B256> batched_claim(const ExpansionTable& expansion, std::span<const B256> claimed_values,
                           const UnitWeights& unit_weights, LaneMixes& mixes, CancelFlag cancel) {
  B256 claim = B256::zero();
  for (std::size_t u = 0; u < expansion.units.size(); ++u) {
    ZORVEK_TRY(cancel.poll_at(u));
    const ExpansionUnit& unit = expansion.units[u];
    const LaneMix& mix = mixes.of(unit.storage);
    // The next-row sum is kept apart because all of it is scaled by next_power, once for each
    // unit.
    MixedAccumulator current;
    MixedAccumulator next;
    for (std::size_t j = 0; j < unit.slots.size(); ++j) {
      // With 32-bit cells, for example, cell 2 sits at tower bit 64.
      const B128 position = TOWER_TO_POLYNOMIAL.at(j * column_type_bits(unit.storage));
      const SlotNextRow& next_row = expansion.slot_next_row[unit.slots[j]];
      current.add_product(position, mix(claimed_values[unit.slots[j]]));
      if (next_row.flag) next.add_product(position, mix(claimed_values[expansion.total_slots + next_row.index]));
    }
    claim += unit_weights.weights[u] * (current.reduce() + unit_weights.next_power * next.reduce());
  }
  return claim;
}

// Needs batch.point, so it can run only after the sumcheck. The results are indexed by polynomial
// number and sized without the masks, so every master's number has to lie below that count; at()
// throws otherwise.
void collect_masters(const FoldPool& pool, std::span<const MasterGroup> groups, EvalBatch& batch) {
  const auto count = static_cast<std::size_t>(std::ranges::count_if(
      pool.plan.entries, [](const FoldPlanEntry& entry) { return entry.shape.kind != PolynomialKind::Mask; }));
  batch.master_evals.resize(count);
  batch.fold_vectors.resize(count);
  for (const MasterGroup& group : groups) {
    for (std::size_t i = 0; i < group.masters.size(); ++i) {
      const EvalMaster& master = group.masters[i];
      batch.master_evals.at(master.polynomial) = to_tower(group.pairs[i].values[0]);
      batch.fold_vectors.at(master.polynomial) = master_fold_vector(group, master, batch.point);
    }
  }
}

}  // namespace

Result<EvalBatch> prove_eval_batch(const FoldPool& pool, std::span<const TableProof> tables,
                                   std::span<const ColumnSourceSet> sources, Transcript& transcript, CancelFlag cancel,
                                   OneTimePad* pad) {
  ZORVEK_TRY(cancel.poll());
  // Comes before the first use of the transcript, so a call with wrong shapes leaves the
  // transcript as it was.
  ZORVEK_TRY(check_shapes(pool, tables, sources));
  EvalBatch batch{};
  draw_challenges(pool, transcript, batch);

  LaneMixes mixes(batch.rmix);
  std::vector<MasterGroup> groups;
  B256 masked_claim = B256::zero();
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const PoolTable& table = pool.tables[t];
    const UnitWeights weights = ZORVEK_TRY(pool.unit_weights(t, batch.eta, batch.rho));
    auto table_groups = ZORVEK_TRY(batch_tables(pool, table, tables[t].claim_point, weights, sources, mixes, cancel));
    std::ranges::move(table_groups, std::back_inserter(groups));
    // Only the masked sumcheck needs the claim. Without a pad it is not computed, and the zero
    // passed on is not the real sum.
    if (pad != nullptr) {
      masked_claim += ZORVEK_TRY(batched_claim(table.expansion, tables[t].claimed_values, weights, mixes, cancel));
    }
  }

  EvaluatorSumcheckOutput sumcheck =
      ZORVEK_TRY(prove_evaluator_sumcheck(pool.plan.largest_vars, groups, transcript, cancel, pad, masked_claim));
  batch.round_messages = std::move(sumcheck.round_messages);
  batch.point = std::move(sumcheck.point);
  batch.final_val = sumcheck.final_val;
  batch.final_sum = sumcheck.final_sum;

  collect_masters(pool, groups, batch);
  // Absorbed once the point is fixed, so that challenges drawn later depend on these evaluations.
  transcript.absorb_elements("eval_masters", batch.master_evals);
  return batch;
}

}  // namespace zorvek
