// Merkle trees and their batch openings. Node (w, i), position i of the layer of width w, is stored at w - 1 + i; the
// root is node (1, 0). A tree of level L stores nothing below the roots of its subtrees of 2^L leaves, and rebuilds
// from their rows the subtrees that an opening touches.
//
// An opening stops at the cap, the layer of width 2^merkle_cap_depth: with many queries the paths above it would name
// nearly every node anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bits.h"
#include "base/buffer.h"
#include "base/error.h"
#include "transcript/merkle/merkle_hash.h"

namespace zorvek {

struct MerkleBatchOpening {
  // For each opened leaf, ascending, its row of every column.
  std::vector<std::uint8_t> leaf_values;
  // The siblings that the opened leaves do not determine: layer by layer from the bottom, ascending within a layer.
  std::vector<Digest> siblings;
  // The nodes of the cap that are above no opened leaf, ascending.
  std::vector<Digest> cap_nodes;

  bool operator==(const MerkleBatchOpening&) const = default;
};

// 0 for fewer than two queries, else min(ceil(log2 num_queries), log_leaves).
std::size_t merkle_cap_depth(std::uint64_t num_queries, std::size_t log_leaves);

// Building and opening run in parallel. Only trees whose leaf count is 0 or a power of two can be opened. Query
// indices may come in any order and repeat; `num_queries` only sets the cap.
class MerkleTree {
 public:
  // The tree without leaves.
  MerkleTree() = default;

  // A tree of level 0 over `leaves`, filled up to a power of two with all-zero digests.
  static MerkleTree build_layers(std::span<const Digest> leaves);

  // A tree of the given level over the result of `hash_subtrees`, or `MerkleError::SubtreesDoNotTile`.
  static Result<MerkleTree> from_subtree_roots(std::uint64_t num_leaves, std::size_t level,
                                               std::span<const Digest> roots);

  // All zero for a tree without leaves.
  Digest root() const { return nodes_.empty() ? Digest{} : nodes_.front(); }
  std::uint64_t num_leaves() const { return num_leaves_; }
  std::size_t level() const { return level_; }

  // The distinct indices, ascending, or `MerkleError::LeafIndexOutOfBounds` for the first that is too large.
  static Result<std::vector<std::uint64_t>> sorted_leaf_indices(std::uint64_t num_leaves,
                                                                std::span<const std::uint64_t> indices);

  // Opens a tree of level 0 (else `MerkleError::NoLevelBelow`). Leaves `leaf_values` empty, for the caller to fill.
  Result<MerkleBatchOpening> prove_batch(std::span<const std::uint64_t> indices, std::uint64_t num_queries) const;

  // The subtrees whose rows `prove_batch_with` needs, ascending: those that hold a query, or all of them when the cap
  // lies below their roots. At level 0 a subtree is one leaf.
  Result<std::vector<std::uint64_t>> needed_subtrees(std::span<const std::uint64_t> indices,
                                                     std::uint64_t num_queries) const;

  // Opens a tree of any level, `leaf_values` included. Each of `rows` holds one column's rows of the
  // `needed_subtrees`, one subtree after the other. Above level 0, rows that are not the committed ones give
  // `MerkleError::SubtreeRootMismatch`.
  Result<MerkleBatchOpening> prove_batch_with(std::span<const std::uint64_t> indices, std::uint64_t num_queries,
                                              std::span<const ColumnSlice> rows, LeafDomain domain) const;

 private:
  std::uint64_t cap_width(std::uint64_t num_queries) const;

  Buffer<Digest> nodes_;
  std::uint64_t num_leaves_ = 0;
  std::size_t level_ = 0;
};

}  // namespace zorvek
