// The messages of a sumcheck. Each lists a polynomial's values on a domain, but for value 0, which is restored so that
// the values of the summed points add up to the running claim. The next claim is the polynomial at the challenge.
#pragma once

#include <cstddef>

#include "support/verifier/equations.h"
#include "support/verifier/proof_fields.h"
#include "transcript/transcript.h"

namespace zorvek::test::verifier {

struct SumcheckShape {
  std::size_t num_vars = 0;
  std::size_t degree = 0;
  // The low variables that one univariate round binds: it has degree * 2^skipped points and sums the first 2^skipped.
  std::size_t skipped = 0;
};

struct SumcheckEnd {
  Elements challenges;  // the skip's first
  Value claim;
};

SumcheckEnd follow_sumcheck(const wire::SumcheckProof* proof, const SumcheckShape& shape, Value claim,
                            Transcript& transcript, Equations& equations);

// The weight of every row at the challenges: the Lagrange weight of its low bits times the eq weight of the others.
Elements row_weights(const SumcheckShape& shape, std::span<const B256> challenges);

}  // namespace zorvek::test::verifier
