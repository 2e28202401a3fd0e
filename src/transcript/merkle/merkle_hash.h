// The messages of a Merkle tree. The last byte of each says what it is:
//
//   leaf r = BLAKE3(row r of every column, in column order || leaf domain)
//   parent = BLAKE3(left child || right child || 0x01)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bits.h"
#include "base/cancel.h"
#include "base/error.h"

namespace zorvek {

inline constexpr std::uint8_t PARENT_DOMAIN = 0x01;

enum class LeafDomain : std::uint8_t {
  Columns = 0x02,    // the trace and the LogUp helper columns
  OuterRows = 0x03,  // the pad and aux rows of the outer layer
  FoldRound = 0x04,  // the codeword of a fold round
};

// A borrowed column whose row r is the `width` bytes from r * width.
struct ColumnSlice {
  std::span<const std::uint8_t> bytes;
  std::size_t width = 0;

  // Views cells as rows of `cells_per_row` each.
  template <class Cell>
  static ColumnSlice of(std::span<Cell> cells, std::size_t cells_per_row) {
    return {{reinterpret_cast<const std::uint8_t*>(cells.data()), cells.size_bytes()}, cells_per_row * sizeof(Cell)};
  }
};

// leaves[i] = the leaf digest of row `first_row` + i. Runs on the calling thread.
void hash_merkle_leaves(std::span<const ColumnSlice> columns, LeafDomain domain, std::span<Digest> leaves,
                        std::size_t first_row = 0);

// parents[i] = the parent of children 2i and 2i + 1. `parents` may be the first half of `children`. Runs on the
// calling thread.
void hash_merkle_parents(std::span<const Digest> children, std::span<Digest> parents);

// roots[t] = the root over rows [t n, (t + 1) n) with n = `leaves_per_subtree`, a power of two (else
// `MerkleError::SubtreeNotPowerOfTwo`). Runs in parallel. The input of `MerkleTree::from_subtree_roots`.
Result<void> hash_subtrees(std::span<const ColumnSlice> columns, std::size_t leaves_per_subtree, LeafDomain domain,
                           std::span<Digest> roots, CancelFlag cancel = {});

}  // namespace zorvek
