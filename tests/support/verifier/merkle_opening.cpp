/*
 * Recomputes a Merkle root from a batch of opened rows and the digests that the proof supplies for
 * the rest. A layer maps positions to digests and is hashed upward level by level, while two
 * cursors hand out proof digests in ascending order of position. The opening holds only if the
 * root matches and both cursors end up empty.
 */
#include "support/verifier/merkle_opening.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/blake3.h"

namespace zorvek::test::verifier {
namespace {

using Layer = std::map<std::uint64_t, Digest>;

Digest hash(Bytes first, Bytes second, std::uint8_t domain) {
  return Blake3().update(first).update(second).update(Bytes(&domain, 1)).finalize();
}

class DigestList {
 public:
  explicit DigestList(const flatbuffers::Vector<std::uint8_t>* field)
      : rest_(present(field, "Merkle batch").data(), field->size()) {}

  Digest take() {
    require_form(rest_.size() >= sizeof(Digest), "Merkle batch");
    return load_unaligned<Digest>(std::exchange(rest_, rest_.subspan(sizeof(Digest))).data());
  }
  bool used_up() const { return rest_.empty(); }

 private:
  Bytes rest_;
};

// The map iterates in ascending position, which fixes the order in which siblings are consumed.
// With 4, 5 and 7 in the layer, 4 and 5 pair up without a proof digest, and 7 takes one for
// position 6.
Layer parents_of(const Layer& layer, DigestList& siblings) {
  Layer parents;
  for (const auto& [position, digest] : layer) {
    if (parents.contains(position / 2)) continue;
    const auto known = layer.find(position ^ 1);
    const Digest sibling = known != layer.end() ? known->second : siblings.take();
    parents[position / 2] =
        position % 2 == 0 ? hash(digest, sibling, PARENT_DOMAIN) : hash(sibling, digest, PARENT_DOMAIN);
  }
  return parents;
}

}  // namespace

std::vector<std::uint64_t> opened_positions(std::vector<std::uint64_t> indices, std::size_t shift) {
  for (std::uint64_t& index : indices) index >>= shift;
  // Only adjacent repeats are removed below, hence the sort: {13, 4, 12} shifted by 1 is {6, 2, 6}
  // and ends as {2, 6}.
  std::ranges::sort(indices);
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

bool opens_to_root(const CommittedTree& tree, std::size_t num_queries, std::span<const std::uint64_t> positions,
                   Bytes rows, const wire::MerkleBatchProof* batch) {
  DigestList siblings(present(batch, "Merkle batch").siblings());
  DigestList cap(batch->cap());
  Layer layer;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::size_t width = rows.size() / positions.size();
    layer[positions[i]] = hash(rows.subspan(i * width, width), {}, std::to_underlying(tree.domain));
  }
  // For 100 queries and 2^10 leaves the cap is at depth 7: three levels draw on siblings, then the
  // cap completes the 128 nodes, so the levels above need no further digest.
  const std::size_t cap_depth = std::min(ceil_log2(num_queries), tree.log_leaves);
  for (std::size_t depth = tree.log_leaves; depth > cap_depth; --depth) layer = parents_of(layer, siblings);
  for (std::uint64_t position = 0; position < pow2(cap_depth); ++position) {
    if (!layer.contains(position)) layer[position] = cap.take();
  }
  while (layer.size() > 1) layer = parents_of(layer, siblings);
  return layer.at(0) == tree.root && siblings.used_up() && cap.used_up();
}

}  // namespace zorvek::test::verifier
