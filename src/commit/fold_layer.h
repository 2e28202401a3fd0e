// A round layer: the codeword of the message that a fold round leaves, and its tree. Symbol p is the value at omega(p)
// of the polynomial whose novel-basis coefficients are the message; a leaf holds the 2^a symbols that the next round
// folds into one. The message cannot be computed again cheaply, so this codeword is kept until it is opened.
#pragma once

#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/cancel.h"
#include "base/error.h"
#include "commit/fold_plan.h"
#include "field/b256.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {

struct CommittedFoldLayer {
  Buffer<B256> codeword;
  MerkleTree layer_tree;
};

Result<CommittedFoldLayer> commit_fold_layer(const FoldPlan& plan, const FoldLayer& layer,
                                             std::span<const B256> message, CancelFlag cancel);

Result<MerkleBatchOpening> open_fold_layer(const FoldPlan& plan, const CommittedFoldLayer& committed,
                                           std::span<const std::uint64_t> positions);

}  // namespace zorvek
