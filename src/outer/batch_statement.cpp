#include "outer/batch_statement.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/check.h"
#include "field/linear_map.h"
#include "outer/frobenius.h"
#include "outer/round_weights.h"

namespace zorvek {
namespace {

// The types of the narrow claims, in the order of their first claims. A unit has cells of one type, so the units tell.
std::vector<NarrowMix> narrow_mixes(std::span<const TableStatement> tables, std::span<const TowerB256> rmix) {
  std::vector<NarrowMix> narrow;
  for (const TableStatement& table : tables) {
    for (const ExpansionUnit& unit : table.proof->expansion->units) {
      if (unit.storage == ColumnType::B128 || unit.slots.empty()) continue;
      if (std::ranges::find(narrow, unit.storage, &NarrowMix::type) != narrow.end()) continue;
      narrow.push_back({unit.storage, lane_mix_polynomial(unit.storage, rmix)});
    }
  }
  return narrow;
}

// The product of the L_0 of all rounds, which `chain_round_weights` gives the first claim.
B256 first_claim_weight(std::span<const RoundWeightBlock> rounds) {
  B256 weight = B256::one();
  for (const RoundWeightBlock& round : rounds) weight *= round.weights.at(0);
  return weight;
}

}  // namespace

Result<BatchStatement> build_batch_statement(const FoldPool& pool, std::span<const TableStatement> tables,
                                             const PublishedBatch& batch, std::size_t first_pad, std::size_t first_wire,
                                             CancelFlag cancel) {
  BatchStatement statement{.first_wire = first_wire};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    ZORVEK_TRY(cancel.poll());
    statement.unit_weights.push_back(ZORVEK_TRY(pool.unit_weights(t, batch.eta, batch.rho)));
  }
  statement.narrow = narrow_mixes(tables, batch.rmix);
  const std::vector<RoundWeightBlock> rounds = round_weight_blocks(batch.point, BATCH_DEGREE, first_pad);
  statement.first_claim = first_claim_weight(rounds);
  std::vector<CellTerm> terms;
  if (!statement.narrow.empty()) terms.push_back({{CellKind::Z, first_wire}, B256::one()});
  statement.batch_row = {.constant = batch.final_val + batch.final_sum,
                         .terms = chain_round_weights(std::move(terms), rounds)};
  return statement;
}

// The batch row weighs the pad cell of claim i with r_i L[0] first_claim, or r_i first_claim for a claim on a B128
// cell, and the rows of the x_k with sum_j scale(x_(255-j)) L[j] r_i^(2^j). Both are linear maps of r_i.
Result<void> lower_batch_claims(std::span<const TableStatement> tables, const BatchStatement& batch,
                                std::span<const B256> scales, LinearizedStatement& sum, CancelFlag cancel) {
  ZORVEK_CHECK(scales.size() == batch.row_count(), "the batch takes one scale for each of its rows");
  sum.accumulate(scales[0], batch.batch_row);
  const B256 claim_scale = scales[0] * batch.first_claim;

  const std::span<const B256> chain_scales = scales.subspan(1);
  for (std::size_t k = 0; k < batch.wire_count(); ++k) {
    const std::size_t wire = batch.first_wire + k;
    const B256& x_row = chain_scales[2 * k];
    const B256& y_row = chain_scales[2 * k + 1];
    sum.add_to_cell({CellKind::X, wire}, x_row + y_row);
    sum.add_to_cell({CellKind::Y, wire}, y_row);
    if (k + 1 < CHAIN_WIRES) sum.add_to_cell({CellKind::Z, wire + 1}, x_row);
  }

  std::vector<std::unique_ptr<ByteTable<B256, sizeof(B256)>>> maps;
  for (const NarrowMix& mix : batch.narrow) {
    std::vector<B256> coefficients(mix.map.size(), B256::zero());
    coefficients[0] = claim_scale * mix.map[0];
    for (std::size_t j = 1; j <= CHAIN_WIRES; ++j) coefficients[j] = chain_scales[2 * (CHAIN_WIRES - j)] * mix.map[j];
    maps.push_back(std::make_unique_for_overwrite<ByteTable<B256, sizeof(B256)>>());
    maps.back()->assign(linearized_map_rows(coefficients));
  }
  const B256Multiplier wide_scale(claim_scale);
  return for_each_batch_claim(tables, batch, cancel, [&](ColumnType type, const B256& weight, std::size_t position) {
    if (type == ColumnType::B128) return sum.add_to_cell({CellKind::Pad, position}, wide_scale * weight);
    const auto found = std::ranges::find(batch.narrow, type, &NarrowMix::type);
    const auto& map = *maps[static_cast<std::size_t>(found - batch.narrow.begin())];
    sum.add_to_cell({CellKind::Pad, position}, map.apply(&weight));
  });
}

}  // namespace zorvek
