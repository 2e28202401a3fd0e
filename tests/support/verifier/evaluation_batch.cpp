/*
 * Reduces the claims of all tables to claims on the committed polynomials at one point. Each
 * placed unit gets a weight from eta and rho, the weighted claims start a sumcheck, and its end is
 * compared with what the published polynomial values give at the final challenges. Draws and
 * absorbs share one transcript, so their order must match the prover's.
 */
#include "support/verifier/evaluation_batch.h"

#include <algorithm>
#include <tuple>

#include "support/verifier/lane_mixes.h"
#include "support/verifier/sumcheck_chain.h"

namespace zorvek::test::verifier {
namespace {

struct WeightedUnit {
  std::size_t table;
  const ExpansionUnit* unit;
  PlacedUnit place;
  B256 weight;
};

// A unit without a place is a word that its link ties to bits, which have one.
std::vector<WeightedUnit> weigh_units(const FoldPool& pool, const B256& eta, std::span<const B256> rho) {
  std::vector<WeightedUnit> units;
  for (std::size_t t = 0; t < pool.tables.size(); ++t) {
    for (std::size_t u = 0; u < pool.tables[t].units.size(); ++u) {
      const std::optional<PlacedUnit>& place = pool.tables[t].units[u];
      if (!place) continue;
      const B256 eq = eq_weight(rho.first(pool.plan.entries[place->shape].log_slots()), place->slot);
      units.push_back({t, &pool.tables[t].expansion.units[u], *place, pow(eta, place->level) * eq});
    }
  }
  return units;
}

void add_claims(const WeightedUnit& weighted, const TableClaims& claims, const B256& next_power, MixedSum& sum) {
  const ExpansionUnit& unit = *weighted.unit;
  for (std::size_t j = 0; j < unit.slots.size(); ++j) {
    // Cell j begins at bit j times the cell width, so the four B32 cells of a B128 word begin at
    // bits 0, 32, 64 and 96.
    const B256 weight = weighted.weight * tower_basis_element<B128>(j * column_type_bits(unit.storage));
    sum.add(unit.storage, weight, claims.at(unit.slots[j], false));
    if (unit.next_row) sum.add(unit.storage, weight * next_power, claims.at(unit.slots[j], true));
  }
}

// The multilinear value of y -> mix(eqw(y)) + [next row] eta^W mix(eqw(y - 1)).
B256 row_factor(Elements mixed, bool next_row, const B256& next_power, std::span<const B256> row_point) {
  const B256 current = multilinear_value(mixed, row_point);
  if (!next_row) return current;
  // Moves the last entry to the front: [a, b, c, d] becomes [d, a, b, c], so row y holds the
  // weight of row y - 1. The weight of the last row wraps round to row 0.
  std::ranges::rotate(mixed, mixed.end() - 1);
  return current + next_power * multilinear_value(std::move(mixed), row_point);
}

}  // namespace

PolynomialClaims check_evaluation_batch(const wire::OpeningProof& opening, const FoldPool& pool,
                                        std::span<const TableClaims> tables, Transcript& transcript,
                                        Equations& equations) {
  transcript.absorb_bytes("eval_batch_start", Bytes{});
  const B256 eta = transcript.challenge_element("eval_eta");
  const Elements rho = transcript.challenge_elements("eval_rho", pool.max_log_width);
  const bool narrow = std::ranges::any_of(pool.tables, has_narrow_columns, &PoolTable::expansion);
  MixedSum claims(transcript.challenge_elements("eval_rmix", narrow ? 8 : 0), equations);

  const B256 next_power = pow(eta, pool.total_levels);
  const std::vector<WeightedUnit> units = weigh_units(pool, eta, rho);
  for (const WeightedUnit& unit : units) add_claims(unit, tables[unit.table], next_power, claims);
  const SumcheckEnd end = follow_sumcheck(opening.eval_sumcheck(), {.num_vars = pool.plan.largest_vars, .degree = 2},
                                          claims.total(), transcript, equations);

  // With zero knowledge the last two entries of the plan are masks. Their values have no part in
  // the sum below and are appended at the end, so that there is again one value for each entry.
  const std::size_t mask_count = equations.zero_knowledge() ? 2 : 0;
  Elements values = elements_of(opening.eval_masters(), pool.plan.entries.size() - mask_count, "eval_masters");
  const Elements masks = elements_of(opening.eval_masks(), mask_count, "eval_masks");
  transcript.absorb_elements("eval_masters", values);
  transcript.absorb_elements("eval_masks", masks);

  const std::span<const B256> r(end.challenges);
  // Units that agree in this key differ only in weight, slot and polynomial value, so the costly
  // row factor is computed once for them.
  std::map<std::tuple<std::size_t, std::size_t, ColumnType, bool>, B256> row_factors;
  B256 sum{};
  for (const auto& [table, unit, place, weight] : units) {
    // With 10 challenges, padded_vars 7 and num_vars 5, the first 3 belong to coordinates that the
    // polynomial lacks, the next 5 to the row and the last 2 to one of four slots.
    const std::size_t lacking = r.size() - pool.plan.entries[place.shape].padded_vars;
    const std::size_t n = pool.tables[table].num_vars;
    const auto [rows, is_new] = row_factors.try_emplace({table, lacking, unit->storage, unit->next_row});
    if (is_new) {
      rows->second = eq_weight(r.first(lacking), 0) * row_factor(claims.mix(unit->storage, tables[table].eqw),
                                                                 unit->next_row, next_power, r.subspan(lacking, n));
    }
    sum += weight * rows->second * eq_weight(r.subspan(lacking + n), place.slot) * values[place.shape];
  }
  equations.require_zero(end.claim + sum, "eval_masters do not give final_val");
  claims.require_chain();

  values.insert(values.end(), masks.begin(), masks.end());
  return {end.challenges, values};
}

}  // namespace zorvek::test::verifier
