// The proof that the committed polynomials take the claimed values V_i at the point z: a sumcheck for the sum of
// lambda^(i+1) V_i, whose challenges also fold the codewords, and queries that follow one symbol through every layer.
#pragma once

#include "commit/fold_plan.h"
#include "support/verifier/evaluation_batch.h"

namespace zorvek::test::verifier {

// `roots` are those of the plan's first layers.
void check_fold_opening(const wire::OpeningProof& opening, const FoldPlan& plan, std::vector<Digest> roots,
                        const PolynomialClaims& claims, Transcript& transcript);

}  // namespace zorvek::test::verifier
