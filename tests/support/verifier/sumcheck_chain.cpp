/*
 * Follows a sumcheck from the initial claim to its final value, reducing the claim at one
 * challenge per message. An optional first message covers several variables at once, and each
 * later round covers one. Claims stay linear expressions throughout, so hidden parts are carried
 * along in the returned end.
 */
#include "support/verifier/sumcheck_chain.h"

namespace zorvek::test::verifier {
namespace {

struct MessageKind {
  std::string_view label, challenge_label;
  std::vector<B128> points;
  // The values at the first summed_points points add up to the claim; coset_size is passed on to
  // lagrange_weights.
  std::size_t summed_points, coset_size;
};

std::vector<B128> skip_points(std::size_t count) {
  std::vector<B128> points;
  for (std::size_t i = 0; i < count; ++i) points.push_back(omega(i));
  return points;
}

std::vector<B128> round_points(std::size_t count) {
  std::vector<B128> points;
  for (std::size_t i = 0; i < count; ++i) points.push_back(from_tower(TowerB128::from_integer(i)));
  return points;
}

void follow_message(const ElementVector* message, const MessageKind& kind, SumcheckEnd& end, Transcript& transcript,
                    Equations& equations) {
  // The proof omits the value at the first point. It is the claim plus the other summed values, so
  // for points 0, 1, 2 the proof sends p(1) and p(2), and p(0) = claim + p(1). The sum therefore
  // holds by construction.
  std::vector<Value> values = equations.unmask(elements_of(message, kind.points.size() - 1, kind.label));
  values.insert(values.begin(), end.claim);
  for (std::size_t i = 1; i < kind.summed_points; ++i) values[0] += values[i];

  Elements published;
  for (const Value& value : values) published.push_back(value.known);
  transcript.absorb_elements(kind.label, published);
  // The challenge is drawn only after the values are absorbed, so it depends on all of them.
  end.challenges.push_back(transcript.challenge_element(kind.challenge_label));

  const Elements weights = lagrange_weights(kind.points, kind.coset_size, end.challenges.back());
  end.claim = {};
  for (std::size_t i = 0; i < values.size(); ++i) end.claim += weights[i] * values[i];
}

}  // namespace

SumcheckEnd follow_sumcheck(const wire::SumcheckProof* proof, const SumcheckShape& shape, Value claim,
                            Transcript& transcript, Equations& equations) {
  SumcheckEnd end{.claim = claim};
  const ElementVector* skip_poly = present(proof, "sumcheck").skip_poly();
  if (shape.skipped == 0) {
    list_of(skip_poly, 0, "skip_poly");
  } else {
    const std::size_t block = pow2(shape.skipped);
    // With 3 skipped variables and degree 2 there are 16 points, 15 of them sent, and the first 8
    // are summed.
    const MessageKind skip{"skip_poly", "skip_r", skip_points(shape.degree * block), block, block};
    follow_message(skip_poly, skip, end, transcript, equations);
  }
  const MessageKind round{"round_poly", "challenge_r", round_points(shape.degree + 1), 2, 1};
  for (const wire::ElementList* message :
       list_of(proof->round_polys(), shape.num_vars - shape.skipped, "round_polys")) {
    follow_message(message->values(), round, end, transcript, equations);
  }
  // Only the known part is compared; a hidden part remains in the returned claim.
  require(element_of(proof->final_val(), "final_val") == end.claim.known, "the sumcheck does not end in final_val");
  transcript.absorb_element("final_val", end.claim.known);
  return end;
}

Elements row_weights(const SumcheckShape& shape, std::span<const B256> challenges) {
  if (shape.skipped == 0) return eq_weights(challenges);
  const std::size_t block = pow2(shape.skipped);
  // The skip challenge comes first and weights the low row bits. With 3 of 5 variables skipped, 8
  // Lagrange weights grow to 32 through the other two challenges.
  return eq_weights(challenges.subspan(1), lagrange_weights(skip_points(block), block, challenges[0]));
}

}  // namespace zorvek::test::verifier
