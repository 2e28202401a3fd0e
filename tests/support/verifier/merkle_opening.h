// Batch openings of Merkle trees: leaf = BLAKE3(row || domain), parent = BLAKE3(left || right || 0x01).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/verifier/proof_fields.h"
#include "transcript/merkle/merkle_hash.h"

namespace zorvek::test::verifier {

struct CommittedTree {
  Digest root;
  std::size_t log_leaves;
  LeafDomain domain;
};

// The indices shifted right, in ascending order and without repeats.
std::vector<std::uint64_t> opened_positions(std::vector<std::uint64_t> indices, std::size_t shift = 0);

// Whether `rows`, one for each position, hash to the root with the help of exactly the digests of `batch`.
bool opens_to_root(const CommittedTree& tree, std::size_t num_queries, std::span<const std::uint64_t> positions,
                   Bytes rows, const wire::MerkleBatchProof* batch);

}  // namespace zorvek::test::verifier
