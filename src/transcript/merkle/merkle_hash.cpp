/*
 * Turns column rows and child digests into Merkle digests by staging messages of equal length back
 * to back in a buffer and passing them to `hash_batch`. `hash_merkle_leaves` and
 * `hash_merkle_parents` are the sequential kernels. `hash_subtrees` runs both inside parallel
 * tasks: leaves first, then parent layers computed in place until one digest per subtree is left.
 * A task writes only its own range of `roots`.
 */
#include "transcript/merkle/merkle_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/buffer.h"
#include "base/check.h"
#include "base/secret.h"
#include "platform/blake3.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

// Messages are laid out back to back for `hash_batch`, at most this many at a time.
constexpr std::size_t BATCH = 64;
// Long leaves go in smaller batches, which stay in the first-level cache.
constexpr std::size_t STAGING_BYTES = 16384;
// One task of `hash_subtrees`.
constexpr std::size_t LEAVES_PER_TASK = 256;

template <std::size_t WIDTH>
void copy_rows(const std::uint8_t* rows, std::size_t count, std::uint8_t* out, std::size_t stride) {
  for (std::size_t row = 0; row < count; ++row) std::memcpy(out + row * stride, rows + row * WIDTH, WIDTH);
}

// Copies `count` rows of a column to `out`, `stride` bytes apart. The common widths are copied without a call.
void stage_rows(const ColumnSlice& column, std::size_t first, std::size_t count, std::uint8_t* out,
                std::size_t stride) {
  const std::size_t width = column.width;
  const std::uint8_t* rows = column.bytes.data() + first * width;
  switch (width) {
    // An empty column may have a null data pointer, which `std::memcpy` must not be given even for
    // zero bytes.
    case 0:
      return;
    case 4:
      return copy_rows<4>(rows, count, out, stride);
    case 8:
      return copy_rows<8>(rows, count, out, stride);
    case 16:
      return copy_rows<16>(rows, count, out, stride);
    case 32:
      return copy_rows<32>(rows, count, out, stride);
    case 64:
      return copy_rows<64>(rows, count, out, stride);
    default:
      for (std::size_t row = 0; row < count; ++row) std::memcpy(out + row * stride, rows + row * width, width);
  }
}

}  // namespace

void hash_merkle_leaves(std::span<const ColumnSlice> columns, LeafDomain domain, std::span<Digest> leaves,
                        std::size_t first_row) {
  std::size_t msg_len = 1;
  for (const ColumnSlice& column : columns) {
    // The product saturates instead of wrapping, so a huge row range fails here before
    // `stage_rows` forms a pointer from it.
    ZORVEK_CHECK(saturating_mul(first_row + leaves.size(), column.width) <= column.bytes.size(),
                 "hash_merkle_leaves: a row lies outside its column");
    msg_len += column.width;
  }
  // Messages of 1000 bytes give 16384 / 1000 = 16 per batch, unless the lane count is higher.
  // Messages longer than STAGING_BYTES give 0, which the lower bound raises to one full set of
  // lanes.
  const std::size_t batch = std::clamp(std::bit_floor(STAGING_BYTES / msg_len), HASH_BATCH_LANES, BATCH);
  Buffer<std::uint8_t> messages(std::min(batch, leaves.size()) * msg_len);
  // The domain bytes are written once: the column widths add up to `msg_len` - 1, so staging later
  // batches leaves them alone.
  for (std::size_t end = msg_len; end <= messages.size(); end += msg_len) {
    messages[end - 1] = static_cast<std::uint8_t>(domain);
  }

  for (std::size_t first = 0; first < leaves.size(); first += batch) {
    const std::size_t count = std::min(batch, leaves.size() - first);
    std::uint8_t* out = messages.data();
    for (const ColumnSlice& column : columns) {
      stage_rows(column, first_row + first, count, out, msg_len);
      out += column.width;
    }
    hash_batch(messages, msg_len, leaves.subspan(first, count));
  }
  wipe(messages.data(), messages.size());  // rows that are not opened stay secret
}

void hash_merkle_parents(std::span<const Digest> children, std::span<Digest> parents) {
  ZORVEK_CHECK(parents.size() == children.size() / 2, "hash_merkle_parents: one parent for every two children");
  constexpr std::size_t MSG_LEN = 2 * sizeof(Digest) + 1;
  std::array<std::uint8_t, BATCH * MSG_LEN> messages;
  for (std::size_t first = 0; first < parents.size(); first += BATCH) {
    const std::size_t count = std::min(BATCH, parents.size() - first);
    for (std::size_t i = 0; i < count; ++i) {
      // The children are copied before `hash_batch` writes, which is what lets `parents` overlap
      // the first half of `children`. Batch 0 reads children 0 to 127 and writes 0 to 63; batch 1
      // starts reading at 128, ahead of anything written.
      std::memcpy(&messages[i * MSG_LEN], &children[2 * (first + i)], 2 * sizeof(Digest));
      messages[i * MSG_LEN + MSG_LEN - 1] = PARENT_DOMAIN;
    }
    hash_batch(messages, MSG_LEN, parents.subspan(first, count));
  }
}

// A task reduces all its subtrees together, layer by layer, so that even their top layers fill the vector lanes.
Result<void> hash_subtrees(std::span<const ColumnSlice> columns, std::size_t leaves_per_subtree, LeafDomain domain,
                           std::span<Digest> roots, CancelFlag cancel) {
  // Zero has no single bit either, so it is refused before it can become the divisor below.
  if (!std::has_single_bit(leaves_per_subtree)) return fail(MerkleError::SubtreeNotPowerOfTwo{leaves_per_subtree});
  const std::size_t subtrees_per_task = div_ceil(LEAVES_PER_TASK, leaves_per_subtree);
  return try_parallel_for(roots.size(), subtrees_per_task, [&](std::size_t begin, std::size_t end) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    Buffer<Digest> digests((end - begin) * leaves_per_subtree);
    hash_merkle_leaves(columns, domain, digests, begin * leaves_per_subtree);
    std::span<Digest> layer = digests;
    // The subtrees lie side by side and have a power of two leaves, so a pair never spans two of
    // them: 3 subtrees of 4 leaves shrink from 12 digests to 6 to 3, the roots in order.
    for (; layer.size() > end - begin; layer = layer.first(layer.size() / 2)) {
      hash_merkle_parents(layer, layer.first(layer.size() / 2));
    }
    std::ranges::copy(layer, roots.subspan(begin).begin());
    return {};
  });
}

}  // namespace zorvek
