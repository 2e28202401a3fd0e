/*
 * Commits to the codewords of a layer's members and later opens chosen leaves, without keeping a
 * codeword. Both functions first match the sets to the plan, then encode into LeafBuffers, whose
 * column slices are what the Merkle code reads. Committing goes coset by coset and keeps just the
 * subtree roots; opening encodes again only the subtrees that the positions need.
 */
#include "commit/column_commitment.h"

#include <variant>
#include <vector>

#include "base/bits.h"
#include "base/buffer.h"
#include "encoding/source_codeword.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

// Regeneration needs scratch in proportion to the member, so members above this size take turns.
constexpr std::size_t LARGE_MEMBER_BYTES = std::size_t{8} << 20;

// For every member of a layer, its words of the same number of leaves.
class LeafBuffers {
 public:
  // A member gets leaves << leaf_log words of its own lane type: 1024 leaves with leaf_log 2 take
  // 4096 words. The slices in `columns_` look into these buffers, so they show whatever fill()
  // writes later.
  LeafBuffers(const FoldPlan& plan, const FoldLayer& layer, std::size_t leaves) {
    words_.reserve(layer.members.size());
    for (const std::size_t member : layer.members) {
      const FoldPlanEntry& entry = plan.entries[member];
      with_lane_type(entry.lane, [&]<class Lane>() {
        auto& words = std::get<Buffer<Lane>>(words_.emplace_back(Buffer<Lane>(leaves << entry.leaf_log)));
        columns_.push_back(ColumnSlice::of(std::span(words), pow2(entry.leaf_log)));
      });
    }
  }

  // Calls `encode` with the span of a member's words.
  template <class Encode>
  Result<void> fill(std::size_t member, const Encode& encode) {
    // Touches the buffer of this member alone, so different members can be filled in parallel.
    return std::visit([&](auto& words) { return encode(std::span(words)); }, words_[member]);
  }

  std::span<const ColumnSlice> columns() const { return columns_; }

 private:
  std::vector<std::variant<Buffer<B32>, Buffer<B64>, Buffer<B128>>> words_;
  std::vector<ColumnSlice> columns_;
};

Result<void> check_sets(const FoldPlan& plan, const FoldLayer& layer, std::span<const ColumnSourceSet* const> sets) {
  if (sets.size() != layer.members.size()) return invariant_violation("fo08");
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // Sets are matched by place: set i must fit the plan entry of the layer's member i.
    if (!plan.entries[layer.members[i]].describes(*sets[i])) return invariant_violation("fo08");
  }
  return {};
}

}  // namespace

Result<MerkleTree> commit_columns(const FoldPlan& plan, const FoldLayer& layer,
                                  std::span<const ColumnSourceSet* const> sets, CancelFlag cancel) {
  ZORVEK_TRY(check_sets(plan, layer, sets));
  const std::size_t depth = split_depth(plan, layer);
  const std::size_t coset_leaves = pow2(layer.log_leaves - plan.log_inv_rate);
  // A subtree has to lie within one coset, so `depth` may not exceed log_leaves - log_inv_rate.
  // With log_leaves 20, log_inv_rate 2 and depth 10, a coset has 2^18 leaves and gives 256 of the
  // 1024 roots.
  const std::size_t coset_subtrees = coset_leaves >> depth;

  LeafBuffers buffers(plan, layer, coset_leaves);
  Buffer<Digest> roots(pow2(layer.log_leaves - depth));
  for (std::size_t coset = 0; coset < pow2(plan.log_inv_rate); ++coset) {
    ZORVEK_TRY(try_parallel_for_each(sets.size(), [&](std::size_t i) {
      return buffers.fill(i, [&](auto words) { return encode_coset_block(*sets[i], coset, words, cancel); });
    }));
    // The next coset overwrites the same buffers, so this one must be hashed first.
    ZORVEK_TRY(hash_subtrees(buffers.columns(), pow2(depth), LeafDomain::Columns,
                             std::span(roots).subspan(coset * coset_subtrees, coset_subtrees), cancel));
  }
  return MerkleTree::from_subtree_roots(pow2(layer.log_leaves), depth, roots);
}

Result<MerkleBatchOpening> open_committed_group(const FoldPlan& plan, const FoldLayer& layer,
                                                std::span<const ColumnSourceSet* const> sets, const MerkleTree& tree,
                                                std::span<const std::uint64_t> positions, CancelFlag cancel) {
  ZORVEK_TRY(check_sets(plan, layer, sets));
  const std::vector<std::uint64_t> subtrees = ZORVEK_TRY(tree.needed_subtrees(positions, plan.num_queries));
  LeafBuffers buffers(plan, layer, subtrees.size() << tree.level());

  const auto regenerate = [&](std::size_t i) {
    // One block is a member's share of a subtree: level 10 and leaf_log 2 make 2^12 words. Blocks
    // are written in the order of `subtrees`.
    const std::size_t log_block = tree.level() + plan.entries[layer.members[i]].leaf_log;
    return buffers.fill(i,
                        [&](auto words) { return encode_source_blocks(*sets[i], log_block, subtrees, words, cancel); });
  };
  std::vector<std::size_t> small_members;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // Large members are regenerated at once, one by one; small ones wait for the parallel loop
    // below. For 16-byte lanes the limit is 2^19 live words, and a member exactly at it is small.
    if (sets[i]->live_words() > LARGE_MEMBER_BYTES / lane_kind_bytes(sets[i]->lane_kind())) {
      ZORVEK_TRY(regenerate(i));
    } else {
      small_members.push_back(i);
    }
  }
  ZORVEK_TRY(try_parallel_for_each(small_members.size(), [&](std::size_t i) { return regenerate(small_members[i]); }));
  return tree.prove_batch_with(positions, plan.num_queries, buffers.columns(), LeafDomain::Columns);
}

}  // namespace zorvek
