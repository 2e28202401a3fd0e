// The opening of the fold commitment at one point z of c coordinates. Polynomial i, of P_i variables, is claimed at the
// last P_i coordinates. With a challenge lambda, a sumcheck runs over
//
//   eq(z, x) sum_i lambda^(i+1) polynomial_i(last P_i bits of x),
//
// lowest bit first, and its challenges also fold the codewords. After every a variables but the last a, the message F
// that is left is encoded and committed. The last message is sent in the clear, and all layers are opened at queries.
#pragma once

#include <span>
#include <vector>

#include "base/buffer.h"
#include "base/cancel.h"
#include "base/error.h"
#include "commit/fold_pool.h"
#include "commit/fold_proof.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "transcript/merkle/merkle_tree.h"
#include "transcript/transcript.h"

namespace zorvek {

struct FoldInput {
  // The equality table of z[a .. c).
  Buffer<B256> suffix_eq;
  // One for each entry of the plan.
  std::span<const ColumnSourceSet> sources;
  // For each entry, 2^leaf_log values: the polynomial at (the bits of k, z[a .. c)).
  std::span<const std::vector<B256>> partial_evals;
  std::span<const B256> point;
  // The trees of the first layers, in order.
  std::span<const MerkleTree* const> group_trees;
};

Result<FoldProof> prove_fold(const FoldPool& pool, FoldInput input, Transcript& transcript, CancelFlag cancel);

}  // namespace zorvek
