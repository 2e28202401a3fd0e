/*
 * Runs the prover's rounds for one table and fills in the proof. In each round the values of a
 * polynomial are computed, a RoundPublisher masks and absorbs them and draws the challenge, and
 * the state is bound to that challenge before the next round starts. An optional skip round comes
 * first and binds k variables at once. The true claim feeds the next computation, while the masked
 * one feeds the next mask.
 */
#include "sumcheck/sumcheck.h"

#include <string_view>

#include "field/sequences.h"
#include "poly/interpolation.h"
#include "skip/skip_domain.h"
#include "skip/skip_round.h"
#include "skip/skip_weights.h"
#include "sumcheck/masking.h"
#include "sumcheck/sumcheck_state.h"

namespace zorvek {
namespace {

struct RoundLabels {
  std::string_view values;
  std::string_view challenge;
};

constexpr RoundLabels SKIP_ROUND{.values = "skip_poly", .challenge = "skip_r"};
constexpr RoundLabels ORDINARY_ROUND{.values = "round_poly", .challenge = "challenge_r"};

// The prover's side of the exchange. It follows two claims: the true one, which the next round needs, and the masked
// one, which is all that the verifier sees.
class RoundPublisher {
 public:
  RoundPublisher(Transcript& transcript, OneTimePad* pad, const B256& masked_claim)
      : transcript_(transcript), pad_(pad), masked_claim_(masked_claim) {}

  [[nodiscard]] const B256& claim() const { return claim_; }
  [[nodiscard]] const B256& masked_claim() const { return masked_claim_; }

  // Publishes a round polynomial by its values at `nodes`, of which the first `summed` add up to the claim, and moves
  // both claims to the challenge, which it returns. The proof stores all published values but the first.
  Result<B256> publish(const RoundLabels& labels, std::span<const B256> nodes, std::span<const B256> values,
                       std::size_t summed, std::vector<TowerB256>& stored) {
    const std::vector<B256> masked = ZORVEK_TRY(mask_round(values, summed, masked_claim_, pad_));
    stored = to_tower(masked);
    transcript_.absorb_elements(labels.values, stored);
    // Dropped only after it was absorbed. It follows from the claim and the other summed values,
    // so with m = 3 an ordinary round stores three of its four values.
    stored.erase(stored.begin());

    const B256 challenge = transcript_.challenge_element(labels.challenge);
    const std::vector<B256> weights = lagrange_weights(nodes, challenge);
    claim_ = dot_product(weights, values);
    // The same weights move both claims, so this is the masked polynomial at the challenge, to
    // which the next round's summed masked values must add up. With a null pad the two claims are
    // equal from here on.
    masked_claim_ = dot_product(weights, masked);
    return challenge;
  }

 private:
  Transcript& transcript_;
  OneTimePad* pad_;
  // The start value has no effect: the state does not read the claim while no variable is bound,
  // and the first publish replaces it.
  B256 claim_ = B256::zero();
  B256 masked_claim_;
};

std::vector<SkipKernel> skip_kernels(std::span<const std::unique_ptr<InlineKernel>> kernels) {
  std::vector<SkipKernel> offers;
  for (const auto& kernel : kernels) {
    const TermRange range = kernel->range();
    offers.push_back({.evaluator = kernel->skip_evaluator(), .first_term = range.first, .end_term = range.end});
  }
  return offers;
}

}  // namespace

Result<SumcheckProof> prove_sumcheck(const SumcheckInput& input, Transcript& transcript, OneTimePad* pad,
                                     CancelFlag cancel) {
  const LoweredConstraints& lowered = input.lowered;
  if (lowered.degree() >= MAX_ROUND_POINTS) {
    return protocol_error("sumcheck", "sumcheck degree exceeds the interpolation stack bound");
  }
  // k may equal num_vars: the skip round then binds every variable and the loop below does not
  // run.
  if (input.plan.k > lowered.num_vars) return protocol_error("sumcheck", "sm04");

  SumcheckProof proof;
  SumcheckState state(lowered, input.m, input.kernels);
  RoundPublisher publisher(transcript, pad, input.masked_claim);

  if (input.plan.skips()) {
    ZORVEK_TRY(cancel.poll());
    const SkipDomain domain = ZORVEK_TRY(SkipDomain::create(input.plan));
    const auto values = ZORVEK_TRY(prove_skip_rounds(lowered, domain, skip_kernels(input.kernels), cancel));
    const B256 challenge =
        ZORVEK_TRY(publisher.publish(SKIP_ROUND, domain.points(), values, input.plan.block_size(), proof.skip_values));
    proof.point.push_back(challenge);
    // Must precede the loop: once variables are bound, round_values no longer assumes that the
    // constraints vanish on the pairs, and works from the claim instead.
    state.fold_skip_variables(skip_lagrange_weights(domain, challenge));
  }

  while (state.remaining_variables() > 0) {
    ZORVEK_TRY(cancel.poll());
    const SecretVector<B256> values = state.round_values(publisher.claim());
    const B256 challenge = ZORVEK_TRY(
        publisher.publish(ORDINARY_ROUND, round_points(values.size()), values, 2, proof.round_polys.emplace_back()));
    proof.point.push_back(challenge);
    state.bind(challenge);
  }

  proof.claim_values = state.claim_values();
  // Under a pad the rounds lead to the masked claim, so the composite of the unmasked source
  // values would not match them.
  proof.final_value =
      to_tower(pad != nullptr ? publisher.masked_claim() : composite_value(lowered.terms, proof.claim_values));
  transcript.absorb_element("final_val", proof.final_value);
  return proof;
}

}  // namespace zorvek
