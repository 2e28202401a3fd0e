/*
 * Builds Merkle trees in one flat node array and opens many leaves at once. Building fills the
 * bottom layer and hashes upwards, first in parallel segments and then over their tops. Opening
 * sorts the indices and climbs from the leaves to the cap in `collect_nodes`, which fetches nodes
 * through a callback, so one walk serves both stored layers and subtrees rebuilt from rows. A
 * caller of `prove_batch_with` asks `needed_subtrees` first, because the rows must come in that
 * order.
 */
#include "transcript/merkle/merkle_tree.h"

#include <algorithm>
#include <bit>

#include "base/check.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

// One task of building a tree is the subtree over this many nodes of the bottom layer.
constexpr std::size_t SEGMENT_WIDTH = 1024;

// Widths are powers of two, so the layers above one of width w hold w - 1 nodes: width 4 occupies
// nodes 3 to 6.
std::span<Digest> layer_of(std::span<Digest> nodes, std::size_t width) { return nodes.subspan(width - 1, width); }

// Hashes the subtree under node (`top_width`, `position`) upwards from the layer of width `bottom_width`.
void hash_layers(std::span<Digest> nodes, std::size_t bottom_width, std::size_t top_width, std::size_t position) {
  // For `top_width` 2 and `position` 1, the layer of width 8 gives its positions 4 to 7 and the
  // layer of width 4 its positions 2 and 3, so calls for different positions write disjoint nodes.
  const auto share_of = [&](std::size_t width) {
    const std::size_t count = width / top_width;
    return layer_of(nodes, width).subspan(position * count, count);
  };
  for (std::size_t width = bottom_width; width > top_width; width /= 2) {
    hash_merkle_parents(share_of(width), share_of(width / 2));
  }
}

// The nodes of the subtree over rows [first_row, first_row + leaves).
Buffer<Digest> rebuild_merkle_subtree(std::span<const ColumnSlice> rows, std::size_t first_row, std::size_t leaves,
                                      LeafDomain domain) {
  Buffer<Digest> nodes(2 * leaves - 1);
  hash_merkle_leaves(rows, domain, layer_of(nodes, leaves), first_row);
  hash_layers(nodes, leaves, 1, 0);
  return nodes;
}

// Walks up from the sorted leaves `known` to the cap and collects, through `node(width, position)`, what a verifier
// cannot compute from them.
template <class NodeAt>
MerkleBatchOpening collect_nodes(std::vector<std::uint64_t> known, std::uint64_t num_leaves, std::uint64_t cap_width,
                                 const NodeAt& node) {
  MerkleBatchOpening opening;
  for (std::uint64_t width = num_leaves; width > cap_width; width /= 2) {
    std::size_t parents = 0;
    for (std::size_t i = 0; i < known.size(); ++i) {
      const std::uint64_t sibling = known[i] ^ 1;
      // `known` is sorted and distinct, so a known sibling can only be the next entry, and such a
      // pair needs no node. At width 8, {2, 3, 6} emits node 7 and becomes {1, 3}.
      if (i + 1 < known.size() && known[i + 1] == sibling) {
        ++i;
      } else {
        opening.siblings.push_back(node(width, sibling));
      }
      // Compacts in place: `parents` never passes `i`, and the result stays ascending and
      // distinct, as the next layer and the binary search need.
      known[parents++] = sibling / 2;
    }
    known.resize(parents);
  }
  for (std::uint64_t position = 0; position < cap_width; ++position) {
    if (!std::ranges::binary_search(known, position)) opening.cap_nodes.push_back(node(cap_width, position));
  }
  return opening;
}

// Where `value` stands in a sorted list that holds it.
std::size_t rank_in(std::span<const std::uint64_t> sorted, std::uint64_t value) {
  return static_cast<std::size_t>(std::ranges::lower_bound(sorted, value) - sorted.begin());
}

void append_row(std::span<const ColumnSlice> columns, std::size_t row, std::vector<std::uint8_t>& out) {
  for (const ColumnSlice& column : columns) {
    ZORVEK_CHECK((row + 1) * column.width <= column.bytes.size(), "an opened row lies outside its column");
    const auto bytes = column.bytes.subspan(row * column.width, column.width);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

}  // namespace

std::size_t merkle_cap_depth(std::uint64_t num_queries, std::size_t log_leaves) {
  return std::min(ceil_log2(num_queries), log_leaves);
}

MerkleTree MerkleTree::build_layers(std::span<const Digest> leaves) {
  MerkleTree tree;
  if (leaves.empty()) return tree;
  const std::size_t width = std::bit_ceil(leaves.size());
  // `width` and SEGMENT_WIDTH are powers of two, so `segments` is itself the width of a layer.
  // 5000 leaves give width 8192, 8 segments and 16383 nodes.
  const std::size_t segments = div_ceil(width, SEGMENT_WIDTH);
  // Keeps the count before padding, so `cap_width` refuses to open a padded tree.
  tree.num_leaves_ = leaves.size();
  tree.nodes_.resize(2 * width - 1);

  const std::span<Digest> bottom = layer_of(tree.nodes_, width);
  parallel_for_each(segments, [&](std::size_t segment) {
    const std::size_t end = std::min(width, (segment + 1) * SEGMENT_WIDTH);
    for (std::size_t i = segment * SEGMENT_WIDTH; i < end; ++i) bottom[i] = i < leaves.size() ? leaves[i] : Digest{};
    hash_layers(tree.nodes_, width, segments, segment);
  });
  // Runs after the segments, whose top nodes form the layer of width `segments` that it starts
  // from.
  hash_layers(tree.nodes_, segments, 1, 0);
  return tree;
}

Result<MerkleTree> MerkleTree::from_subtree_roots(std::uint64_t num_leaves, std::size_t level,
                                                  std::span<const Digest> roots) {
  const bool tiles = std::popcount(num_leaves) <= 1 && level <= log2_exact(num_leaves) &&
                     roots.size() == (num_leaves == 0 ? 0 : num_leaves >> level);
  if (!tiles) return fail(MerkleError::SubtreesDoNotTile{num_leaves, level, roots.size()});
  MerkleTree tree = build_layers(roots);
  // `build_layers` counted the roots as leaves. With 4096 leaves at level 4, `nodes_` covers 256
  // roots while the tree reports 4096 leaves.
  tree.num_leaves_ = num_leaves;
  tree.level_ = level;
  return tree;
}

Result<std::vector<std::uint64_t>> MerkleTree::sorted_leaf_indices(std::uint64_t num_leaves,
                                                                   std::span<const std::uint64_t> indices) {
  for (const std::uint64_t index : indices) {
    if (index >= num_leaves) return fail(MerkleError::LeafIndexOutOfBounds{index, num_leaves});
  }
  std::vector<std::uint64_t> sorted(indices.begin(), indices.end());
  std::ranges::sort(sorted);
  // `std::ranges::unique` drops only adjacent repeats, hence the sort before it.
  sorted.erase(std::ranges::unique(sorted).begin(), sorted.end());
  return sorted;
}

std::uint64_t MerkleTree::cap_width(std::uint64_t num_queries) const {
  if (num_leaves_ == 0) return 0;
  ZORVEK_CHECK(std::has_single_bit(num_leaves_), "only a tree of 2^n leaves can be opened");
  return pow2(merkle_cap_depth(num_queries, log2_exact(num_leaves_)));
}

Result<MerkleBatchOpening> MerkleTree::prove_batch(std::span<const std::uint64_t> indices,
                                                   std::uint64_t num_queries) const {
  const auto known = ZORVEK_TRY(sorted_leaf_indices(num_leaves_, indices));
  if (level_ != 0) return fail(MerkleError::NoLevelBelow{level_});
  return collect_nodes(known, num_leaves_, cap_width(num_queries),
                       [&](std::uint64_t width, std::uint64_t position) { return nodes_[width - 1 + position]; });
}

Result<std::vector<std::uint64_t>> MerkleTree::needed_subtrees(std::span<const std::uint64_t> indices,
                                                               std::uint64_t num_queries) const {
  const auto known = ZORVEK_TRY(sorted_leaf_indices(num_leaves_, indices));
  std::vector<std::uint64_t> subtrees;
  // A stored layer of width w means 2w - 1 nodes, so half of that, rounded up, gives w back. 4096
  // leaves at level 8 leave 16 roots; 100 queries set a cap of 128, whose nodes lie inside the
  // subtrees, so all 16 are needed.
  if (const std::uint64_t stored_width = div_ceil(nodes_.size(), 2); stored_width < cap_width(num_queries)) {
    for (std::uint64_t subtree = 0; subtree < stored_width; ++subtree) subtrees.push_back(subtree);
    return subtrees;
  }
  for (const std::uint64_t leaf : known) {
    if (subtrees.empty() || subtrees.back() != leaf >> level_) subtrees.push_back(leaf >> level_);
  }
  return subtrees;
}

Result<MerkleBatchOpening> MerkleTree::prove_batch_with(std::span<const std::uint64_t> indices,
                                                        std::uint64_t num_queries, std::span<const ColumnSlice> rows,
                                                        LeafDomain domain) const {
  const auto known = ZORVEK_TRY(sorted_leaf_indices(num_leaves_, indices));
  if (num_leaves_ == 0) return MerkleBatchOpening{};
  const auto subtrees = ZORVEK_TRY(needed_subtrees(known, num_queries));
  const std::size_t subtree_leaves = pow2(level_);
  const std::uint64_t stored_width = num_leaves_ >> level_;

  // At level 0 the tree stores its leaf layer, so `node` never reaches `rebuilt`.
  std::vector<Buffer<Digest>> rebuilt(level_ == 0 ? 0 : subtrees.size());
  ZORVEK_TRY(try_parallel_for_each(rebuilt.size(), [&](std::size_t i) -> Result<void> {
    // The rows are packed by rank in `subtrees`, so the offset uses `i` and not the subtree's
    // number.
    rebuilt[i] = rebuild_merkle_subtree(rows, i * subtree_leaves, subtree_leaves, domain);
    if (rebuilt[i][0] != nodes_[stored_width - 1 + subtrees[i]]) {
      return fail(MerkleError::SubtreeRootMismatch{subtrees[i]});
    }
    return {};
  }));

  const auto node = [&](std::uint64_t width, std::uint64_t position) {
    if (width <= stored_width) return nodes_[width - 1 + position];
    const std::uint64_t share = width / stored_width;  // the width of this layer within one subtree
    // With 16 stored roots, node (64, 37) has `share` 4: it is position 1 of the width-4 layer in
    // subtree 9, at index 3 + 1. `rank_in` needs subtree 9 to be listed, and it is: below the
    // roots a sibling lies in the same subtree as the known node, and a cap down there lists all
    // subtrees.
    return rebuilt[rank_in(subtrees, position / share)][share - 1 + position % share];
  };
  MerkleBatchOpening opening = collect_nodes(known, num_leaves_, cap_width(num_queries), node);
  for (const std::uint64_t leaf : known) {
    // With subtrees {3, 9} at level 8, leaf 2310 = 9 * 256 + 6 is row 1 * 256 + 6 = 262.
    append_row(rows, rank_in(subtrees, leaf >> level_) * subtree_leaves + leaf % subtree_leaves, opening.leaf_values);
  }
  return opening;
}

}  // namespace zorvek
