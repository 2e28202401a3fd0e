/*
 * Proves the batch claim round by round. In each round `round_values` gives every group's share,
 * the weighted shares are summed, masked and absorbed, and the challenge drawn from the transcript
 * goes to `bind_round`. `renew_pairs` must follow, since it compares the length of the point with
 * the round counts of each group to tell when new pairs are due.
 */
#include "claims/batch/evaluator_sumcheck.h"

#include <array>

#include "claims/batch/source_reduction.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"
#include "poly/interpolation.h"
#include "sumcheck/masking.h"

namespace zorvek {
namespace {

// A round polynomial's values at the first three round points.
using RoundValues = std::array<B256, 3>;

// The group's share of the round polynomial, without its weight. The claim gives the value at 0; in a pad round the
// other sums are zero, which leaves claim (1 + t).
RoundValues round_values(MasterGroup& group, std::size_t round) {
  B256 at_one = B256::zero();
  B256 leading = B256::zero();
  if (round >= group.pad_rounds) {
    for (TablePair& pair : group.pairs) {
      if (pair.values.size() == 1) {  // the variables that only pad a polynomial select zeros
        pair.weights.push_back(B256::zero());
        pair.values.push_back(B256::zero());
      }
      const std::array<B256, 2> sums = product_round_sums(pair.weights, pair.values);
      at_one += sums[0];
      leading += sums[1];
    }
  }
  const B256 at_zero = group.claim + at_one;
  const B256 t = round_points()[2];
  // The claim is the sum of the values at 0 and 1, so in characteristic 2 the linear coefficient
  // is claim + leading. At t = 1 the formula gives back `at_one`.
  return {at_zero, at_one, at_zero + t * (group.claim + leading + t * leading)};
}

void bind_round(MasterGroup& group, std::size_t round, const RoundValues& values, const B256& challenge) {
  if (round < group.pad_rounds) {
    group.weight *= B256::one() + challenge;
    return;
  }
  group.claim = interpolate_round_poly(values, challenge);
  // Even tasks fold weights and odd ones values: task 5 folds the values of pair 2.
  parallel_for_each(2 * group.pairs.size(), [&](std::size_t i) {
    TablePair& pair = group.pairs[i / 2];
    fold_table_in_place(i % 2 == 0 ? pair.weights : pair.values, challenge);
  });
}

// Gives new pairs to the groups whose deferred rounds or row rounds have just ended.
Result<void> renew_pairs(std::span<MasterGroup> groups, std::span<const B256> point, CancelFlag cancel) {
  for (MasterGroup& group : groups) {
    // With 3 pad rounds, 2 deferred rounds and 13 row rounds, the tables are filled after 5
    // challenges and reduced to sources after 16.
    if (group.deferred_rounds != 0 && point.size() == group.pad_rounds + group.deferred_rounds) {
      ZORVEK_TRY(fill_tables(group, point.last(group.deferred_rounds), cancel));
    }
    if (point.size() == group.pad_rounds + group.row_rounds) ZORVEK_TRY(reduce_to_sources(group, point, cancel));
  }
  return {};
}

}  // namespace

Result<EvaluatorSumcheckOutput> prove_evaluator_sumcheck(std::size_t rounds, std::span<MasterGroup> groups,
                                                         Transcript& transcript, CancelFlag cancel, OneTimePad* pad,
                                                         B256 masked_claim) {
  EvaluatorSumcheckOutput output;
  std::vector<RoundValues> shares(groups.size());
  // A group with neither pad nor row rounds is due for its sources before the first round.
  ZORVEK_TRY(renew_pairs(groups, output.point, cancel));

  for (std::size_t round = 0; round < rounds; ++round) {
    RoundValues values{};
    for (std::size_t g = 0; g < groups.size(); ++g) {
      ZORVEK_TRY(cancel.poll());
      // The share is kept without the group's weight, because `bind_round` derives the group's own
      // next claim from it.
      shares[g] = round_values(groups[g], round);
      for (std::size_t t = 0; t < values.size(); ++t) values[t] += groups[g].weight * shares[g][t];
    }

    const std::vector<B256> masked = ZORVEK_TRY(mask_round(values, 2, masked_claim, pad));
    const std::vector<TowerB256> message = to_tower(masked);
    transcript.absorb_elements("round_poly", message);
    const B256 challenge = transcript.challenge_element("challenge_r");
    // The value at 0 is left out, as it follows from the claim and the value at 1, but the
    // transcript has absorbed all three.
    output.round_messages.emplace_back(message.begin() + 1, message.end());
    output.point.push_back(challenge);

    masked_claim = interpolate_round_poly(masked, challenge);
    for (std::size_t g = 0; g < groups.size(); ++g) bind_round(groups[g], round, shares[g], challenge);
    ZORVEK_TRY(renew_pairs(groups, output.point, cancel));
  }

  for (const MasterGroup& group : groups) output.final_sum += group.weight * sum_of_pairs(group.pairs);
  // With a pad, the message carries the masked claim, while `final_sum` keeps the unmasked sum.
  output.final_val = to_tower(pad != nullptr ? masked_claim : output.final_sum);
  transcript.absorb_element("final_val", output.final_val);
  return output;
}

}  // namespace zorvek
