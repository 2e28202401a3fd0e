/*
 * Follows a linear form in the pad cells through the rounds of a sumcheck. The block builders turn
 * each round's challenge into Lagrange weights and assign it its run of pad positions, and
 * chain_round_weights folds the blocks, which must be in round order, into one list of terms.
 */
#include "outer/round_weights.h"

#include "poly/interpolation.h"
#include "skip/skip_domain.h"
#include "skip/skip_weights.h"

namespace zorvek {

std::vector<RoundWeightBlock> round_weight_blocks(std::span<const B256> challenges, std::size_t degree,
                                                  std::size_t start) {
  std::vector<RoundWeightBlock> blocks;
  blocks.reserve(challenges.size());
  for (const B256& challenge : challenges) {
    blocks.push_back({start, lagrange_weights(round_points(degree + 1), challenge), 1});
    // A round uses up `degree` pad cells, because value 0 is not published.
    start += degree;
  }
  return blocks;
}

Result<std::vector<RoundWeightBlock>> zerocheck_round_blocks(const SkipPlan& plan, std::span<const B256> challenges,
                                                             std::size_t degree, std::size_t start) {
  if (!plan.skips()) return round_weight_blocks(challenges, degree, start);
  if (challenges.empty()) return protocol_error("outer", "skipped zerocheck ended without its skip challenge");

  const SkipDomain domain = ZORVEK_TRY(SkipDomain::create(plan));
  // The skip round comes first and takes domain_size() - 1 pad cells, so the ordinary rounds start
  // after them.
  auto blocks = round_weight_blocks(challenges.subspan(1), degree, start + plan.domain_size() - 1);
  blocks.insert(blocks.begin(), {start, skip_lagrange_weights_at(domain, challenges[0]), plan.block_size() - 1});
  return blocks;
}

// A claim reaches the next one through value 0 alone, so from the last round backwards `reach` gathers the L_0.
std::vector<CellTerm> chain_round_weights(std::vector<CellTerm> terms, std::span<const RoundWeightBlock> blocks) {
  const std::size_t first_claim_terms = terms.size();
  B256 reach = B256::one();
  for (std::size_t round = blocks.size(); round-- > 0;) {
    const RoundWeightBlock& block = blocks[round];
    for (std::size_t i = 1; i < block.weights.size(); ++i) {
      // A summed value counts twice, by itself and within value 0. With degree 2 and summed 1, the
      // pads weigh L_1 + L_0 and L_2.
      const B256 weight = i <= block.summed ? block.weights[i] + block.weights[0] : block.weights[i];
      terms.push_back({{CellKind::Pad, block.first_position + i - 1}, reach * weight});
    }
    reach *= block.weights.at(0);
  }
  const B256Multiplier first_claim(reach);
  // Only the terms passed in belong to the first claim; the pad terms added above already carry
  // their reach.
  for (CellTerm& term : std::span(terms).first(first_claim_terms)) term.coefficient = first_claim * term.coefficient;
  return terms;
}

}  // namespace zorvek
