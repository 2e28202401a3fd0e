// The commitment to a matrix of messages, in the Reed-Solomon code of the outer layer. A message is a polynomial's
// values at omega(0 .. k - 1), and its codeword the values at omega(n .. 2n - 1), so that no codeword position repeats
// a message value. Leaf j is the hash of position j of all the codewords, in tower coordinates.
//
// Codewords are never kept: they are made k positions at a time, and an opening computes only the columns that it
// shows. A tall matrix is encoded a tile of rows at a time (row_matrix.h), and the hash of each leaf takes in one tile
// after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "outer/outer_proof.h"
#include "outer/rows/row_matrix.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {

struct OuterRowCommitment {
  RowMatrix coefficients;
  MerkleTree tree;  // of n leaves
};

Result<OuterRowCommitment> commit_outer_rows(RowMatrix messages, std::size_t code_len, CancelFlag cancel);

// The tree of the codewords of the rows with these coefficients.
Result<MerkleTree> commit_coefficients(const RowMatrix& coefficients, std::size_t code_len, CancelFlag cancel);

// The columns of the committed rows at `positions`, which are ascending and distinct; `num_queries` sets the cap of the
// tree.
Result<OuterQueryOpening> open_outer_rows(const RowMatrix& coefficients, const MerkleTree& tree,
                                          std::span<const std::uint64_t> positions, std::uint64_t num_queries,
                                          CancelFlag cancel);

}  // namespace zorvek
