// The commitment to a first layer, and its opening. Leaf j holds, member after member, words j 2^g .. (j + 1) 2^g - 1
// of the member's codeword, g being its leaf_log. The codewords are never kept: they are hashed one coset at a time,
// and the few leaves that are opened are computed again from the sources.
#pragma once

#include <cstdint>
#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "commit/fold_plan.h"
#include "encoding/column_source.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {

// `sets` has one set for each member of the layer, see FoldPool::polynomial_pieces.
Result<MerkleTree> commit_columns(const FoldPlan& plan, const FoldLayer& layer,
                                  std::span<const ColumnSourceSet* const> sets, CancelFlag cancel);

// `positions` are leaves, in any order and with repeats.
Result<MerkleBatchOpening> open_committed_group(const FoldPlan& plan, const FoldLayer& layer,
                                                std::span<const ColumnSourceSet* const> sets, const MerkleTree& tree,
                                                std::span<const std::uint64_t> positions, CancelFlag cancel);

}  // namespace zorvek
