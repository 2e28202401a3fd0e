// The commitment to a matrix of messages, in the Reed-Solomon code of the outer layer. A message is a polynomial's
// values at omega(0 .. k - 1), and its codeword the values at omega(n .. 2n - 1), so that no codeword position repeats
// a message value. Leaf j is the hash of position j of all the codewords, in tower coordinates.
//
// Codewords are never kept: they are made k positions at a time, and an opening computes only the columns that it
// shows.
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

// `positions` are ascending and distinct; `num_queries` sets the cap of the tree.
Result<OuterQueryOpening> open_outer_rows(const OuterRowCommitment& commitment,
                                          std::span<const std::uint64_t> positions, std::uint64_t num_queries,
                                          CancelFlag cancel);

}  // namespace zorvek
