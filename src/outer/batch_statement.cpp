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

// Collects the mask of the sum at which the batch's sumcheck starts.
class ClaimMasks {
 public:
  ClaimMasks(std::span<const TowerB256> rmix, std::vector<NarrowClaims>& narrow) : rmix_(rmix), narrow_(narrow) {}

  // Cell l of a unit lies at tower bit l bits(type) of its word. Only a next-row claim takes the factor eta^W.
  void add_table(const TableStatement& table, const UnitWeights& weights) {
    const std::vector<ExpansionUnit>& units = table.proof->expansion->units;
    for (std::size_t u = 0; u < units.size(); ++u) {
      const ExpansionUnit& unit = units[u];
      for (std::size_t l = 0; l < unit.slots.size(); ++l) {
        const B256 weight = TOWER_TO_POLYNOMIAL.at(l * column_type_bits(unit.storage)) * weights.weights[u];
        add_claim(unit.storage, weight, table.pad.claimed_values + unit.slots[l]);
        if (!unit.next_row) continue;
        const std::size_t next = table.claim_index({unit.slots[l], true});
        add_claim(unit.storage, weights.next_power * weight, table.pad.claimed_values + next);
      }
    }
  }

  std::vector<CellTerm> terms(std::size_t first_wire) && {
    if (!narrow_.empty()) terms_.push_back({{CellKind::Z, first_wire}, B256::one()});
    return std::move(terms_);
  }

 private:
  void add_claim(ColumnType type, const B256& weight, std::size_t position) {
    if (type == ColumnType::B128) {
      terms_.push_back({{CellKind::Pad, position}, weight});
      return;
    }
    NarrowClaims& claims = claims_of(type);
    claims.weights.push_back(weight);
    claims.positions.push_back(position);
    terms_.push_back({{CellKind::Pad, position}, weight * claims.map[0]});
  }

  NarrowClaims& claims_of(ColumnType type) {
    const auto found = std::ranges::find(narrow_, type, &NarrowClaims::type);
    if (found != narrow_.end()) return *found;
    return narrow_.emplace_back(NarrowClaims{type, lane_mix_polynomial(type, rmix_), {}, {}});
  }

  std::span<const TowerB256> rmix_;
  std::vector<NarrowClaims>& narrow_;
  std::vector<CellTerm> terms_;
};

// The t_k of all the rows of the x_k. A claim's pad cell gathers sum_j scale(x_(255-j)) L[j] r^(2^j), a linear map of
// r.
void lower_chain_inputs(std::span<const NarrowClaims> narrow, std::span<const B256> chain_scales,
                        LinearizedStatement& sum) {
  const auto map = std::make_unique_for_overwrite<ByteTable<B256, sizeof(B256)>>();
  for (const NarrowClaims& claims : narrow) {
    std::vector<B256> coefficients(claims.map.size(), B256::zero());
    for (std::size_t j = 1; j <= CHAIN_WIRES; ++j)
      coefficients[j] = chain_scales[2 * (CHAIN_WIRES - j)] * claims.map[j];
    map->assign(linearized_map_rows(coefficients));
    for (std::size_t i = 0; i < claims.weights.size(); ++i) {
      sum.add_to_cell({CellKind::Pad, claims.positions[i]}, map->apply(&claims.weights[i]));
    }
  }
}

}  // namespace

Result<BatchStatement> build_batch_statement(const FoldPool& pool, std::span<const TableStatement> tables,
                                             const PublishedBatch& batch, std::size_t first_pad,
                                             std::size_t first_wire) {
  BatchStatement statement{.batch_row = {}, .narrow = {}, .first_wire = first_wire};
  ClaimMasks masks(batch.rmix, statement.narrow);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    masks.add_table(tables[t], ZORVEK_TRY(pool.unit_weights(t, batch.eta, batch.rho)));
  }
  const std::vector<RoundWeightBlock> rounds = round_weight_blocks(batch.point, BATCH_DEGREE, first_pad);
  statement.batch_row = {.constant = batch.final_val + batch.final_sum,
                         .terms = chain_round_weights(std::move(masks).terms(first_wire), rounds)};
  return statement;
}

void lower_batch_claims(const BatchStatement& batch, std::span<const B256> scales, LinearizedStatement& sum) {
  ZORVEK_CHECK(scales.size() == batch.row_count(), "the batch takes one scale for each of its rows");
  sum.accumulate(scales[0], batch.batch_row);
  if (batch.narrow.empty()) return;

  const std::span<const B256> chain_scales = scales.subspan(1);
  for (std::size_t k = 0; k < CHAIN_WIRES; ++k) {
    const std::size_t wire = batch.first_wire + k;
    const B256& x_row = chain_scales[2 * k];
    const B256& y_row = chain_scales[2 * k + 1];
    sum.add_to_cell({CellKind::X, wire}, x_row + y_row);
    sum.add_to_cell({CellKind::Y, wire}, y_row);
    if (k + 1 < CHAIN_WIRES) sum.add_to_cell({CellKind::Z, wire + 1}, x_row);
  }
  lower_chain_inputs(batch.narrow, chain_scales, sum);
}

}  // namespace zorvek
