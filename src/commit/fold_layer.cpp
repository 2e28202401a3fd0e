/*
 * Encodes a folded message, commits to the codeword with a Merkle tree, and opens leaves of it. A
 * leaf is a run of 2^fold_arity_log neighbouring symbols. The codeword is kept beside the tree, so
 * opening copies symbols instead of encoding again.
 */
#include "commit/fold_layer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"
#include "platform/parallel.h"

namespace zorvek {

Result<CommittedFoldLayer> commit_fold_layer(const FoldPlan& plan, const FoldLayer& layer,
                                             std::span<const B256> message, CancelFlag cancel) {
  const std::size_t leaf_symbols = pow2(plan.fold_arity_log);
  // Both sides count codeword symbols: 2^16 message symbols at log_inv_rate 2 fill 2^15 leaves of
  // 2^3.
  ZORVEK_CHECK(message.size() << plan.log_inv_rate == leaf_symbols << layer.log_leaves,
               "the message is not as long as its fold layer");

  Buffer<B256> codeword(message.size() << plan.log_inv_rate);
  // The body copies the whole message into its range, so a range must be exactly one coset; hence
  // the grain of message.size().
  ZORVEK_TRY(try_parallel_for(codeword.size(), message.size(), [&](std::size_t begin, std::size_t end) {
    const std::span<B256> coset = std::span(codeword).subspan(begin, end - begin);
    std::ranges::copy(message, coset.begin());
    AdditiveNtt<B256>::forward(coset, cantor_point<B256>(begin), cancel);
    // The transform's call gives no result to test, so this poll turns a cancellation into an
    // error before the coset is hashed.
    return cancel.poll();
  }));

  const std::size_t depth = split_depth(plan, layer);
  const std::array leaves{ColumnSlice::of(std::span(codeword), leaf_symbols)};
  Buffer<Digest> roots(pow2(layer.log_leaves - depth));
  ZORVEK_TRY(hash_subtrees(leaves, pow2(depth), LeafDomain::FoldRound, roots, cancel));
  MerkleTree tree = ZORVEK_TRY(MerkleTree::from_subtree_roots(pow2(layer.log_leaves), depth, roots));
  return CommittedFoldLayer{std::move(codeword), std::move(tree)};
}

Result<MerkleBatchOpening> open_fold_layer(const FoldPlan& plan, const CommittedFoldLayer& committed,
                                           std::span<const std::uint64_t> positions) {
  const MerkleTree& tree = committed.layer_tree;
  const std::size_t leaf_symbols = pow2(plan.fold_arity_log);
  const std::size_t subtree_symbols = leaf_symbols << tree.level();

  const std::vector<std::uint64_t> subtrees = ZORVEK_TRY(tree.needed_subtrees(positions, plan.num_queries));
  Buffer<B256> symbols(subtrees.size() * subtree_symbols);
  for (std::size_t i = 0; i < subtrees.size(); ++i) {
    // Needed subtrees are packed side by side in list order: subtrees 3 and 7 become blocks 0 and
    // 1.
    std::copy_n(&committed.codeword[subtrees[i] * subtree_symbols], subtree_symbols, &symbols[i * subtree_symbols]);
  }
  const std::array leaves{ColumnSlice::of(std::span(symbols), leaf_symbols)};
  // Leaf width and domain must be those of commit_fold_layer(), or the recomputed hashes would not
  // match the tree.
  return tree.prove_batch_with(positions, plan.num_queries, leaves, LeafDomain::FoldRound);
}

}  // namespace zorvek
