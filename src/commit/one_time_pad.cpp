/*
 * Expands a seed into the entries of a one-time pad. The range is cut into pieces that run in
 * parallel, and each piece hashes its messages in batches of up to 64. A message carries the
 * entry's index in the whole pad, so the entries do not depend on how the range is cut.
 */
#include "commit/one_time_pad.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/bits.h"
#include "platform/blake3.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t SEED_BYTES = 32;
constexpr std::size_t MESSAGE_BYTES = SEED_BYTES + sizeof(std::uint64_t);
constexpr std::size_t BATCH = 64;
constexpr std::size_t PIECE = 1024 * BATCH;  // entries between two polls of the cancel flag

void hash_entries(const Seed& seed, std::size_t first, std::span<B256> entries) {
  Secret<std::array<std::uint8_t, BATCH * MESSAGE_BYTES>> messages;
  Secret<std::array<Digest, BATCH>> digests;
  for (std::size_t done = 0; done < entries.size(); done += BATCH) {
    // The last batch may be short: 100 entries are hashed as 64 and then 36.
    const std::size_t count = std::min(BATCH, entries.size() - done);
    for (std::size_t i = 0; i < count; ++i) {
      std::ranges::copy(seed, &messages[i * MESSAGE_BYTES]);
      store_unaligned<std::uint64_t>(&messages[i * MESSAGE_BYTES + SEED_BYTES], first + done + i);
    }
    hash_batch({messages.data(), count * MESSAGE_BYTES}, MESSAGE_BYTES, {digests.data(), count});
    for (std::size_t i = 0; i < count; ++i) entries[done + i] = load_unaligned<B256>(digests[i].data());
  }
}

}  // namespace

Result<OneTimePad> expand_pad(const Seed& seed, std::size_t count, CancelFlag cancel) {
  SecretVector<B256> values;
  ZORVEK_TRY(resize_polling(values, count, cancel));
  ZORVEK_TRY(try_parallel_for(count, PIECE, [&](std::size_t begin, std::size_t end) -> Result<void> {
    // A cancelled expansion fails here, before the piece is hashed, and returns no pad.
    ZORVEK_TRY(cancel.poll());
    hash_entries(seed, begin, std::span(values).subspan(begin, end - begin));
    return {};
  }));
  return OneTimePad(std::move(values));
}

}  // namespace zorvek
