/*
 * Checks the hash against fixed digests and then the other ways of hashing against the same
 * answers. The table of sizes and digests feeds the one-shot call, the incremental hasher and the
 * writer, each with the message cut in many ways. A hasher is also finalized, copied and continued
 * along the table, and its memory is inspected after destruction. The batch function is compared
 * with the one-shot call, so its results rest on the table as well.
 */
#include "platform/blake3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "base/check.h"
#include "base/text.h"
#include "platform/hash_writer.h"

namespace zorvek {
namespace {

// Byte i is i mod 251.
std::vector<std::uint8_t> pattern(std::size_t size) {
  // The period 251 does not divide the sizes of blocks or chunks, so neighbours differ: byte 1024,
  // the first of the second chunk, is 20 and not 0. Swapped or repeated chunks would change the
  // digest.
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// The digest is 64 lowercase hex digits. The entries must stay in ascending order of size, because
// a test below feeds just the bytes between one size and the next and takes the last entry as the
// longest.
struct KnownDigest {
  std::size_t size;
  const char* digest;
};

// From b3sum: the edges of blocks, of chunks and of groups of eight chunks, and uneven trees.
const std::vector<KnownDigest> KNOWN = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {63, "e9bc37a594daad83be9470df7f7b3798297c3d834ce80ba85d6e207627b7db7b"},
    {64, "4eed7141ea4a5cd4b788606bd23f46e212af9cacebacdc7d1f4c6dc7f2511b98"},
    {65, "de1e5fa0be70df6d2be8fffd0e99ceaa8eb6e8c93a63f2d8d1c30ecb6b263dee"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
    {200001, "8b682398b82e2a7b7b7a5a8a037303f13496af3073026bf71605a9dd10c5b900"},
};

TEST(Blake3, GivesTheKnownDigestsHoweverTheInputIsCut) {
  for (const auto& [size, digest] : KNOWN) {
    const auto message = pattern(size);
    EXPECT_EQ(to_hex(blake3(message)), digest) << size;
    // The steps fall on and beside block and chunk borders. 9216 is nine chunks, one more than a
    // group of eight, and 70000 takes most messages in a single piece.
    for (const std::size_t step : {1, 63, 64, 1024, 8192, 9216, 70000}) {
      Blake3 hasher;
      HashWriter writer;
      for (std::size_t at = 0; at < size; at += step) {
        const auto piece = std::span(message).subspan(at, std::min(step, size - at));
        // The empty update after each piece must leave the state as it is.
        hasher.update(piece).update("");
        writer.write(piece);
      }
      EXPECT_EQ(to_hex(hasher.finalize()), digest) << size << " in steps of " << step;
      EXPECT_EQ(to_hex(writer.finalize()), digest) << size << " written in steps of " << step;
    }
  }
}

TEST(Blake3, GoesOnAfterBeingFinalizedOrCopied) {
  const auto message = pattern(KNOWN.back().size);
  Blake3 hasher;
  std::size_t fed = 0;
  for (const auto& [size, digest] : KNOWN) {
    // Changes a temporary copy, which must share no state with the original.
    Blake3(hasher).update("only the copy sees this");
    // Here the copy goes on and replaces the original, so it must carry the whole state. From size
    // 63 to 64 it is fed one byte, after a finalize that must not have disturbed anything.
    hasher = Blake3(hasher).update(std::span(message).subspan(fed, size - fed));
    fed = size;
    EXPECT_EQ(to_hex(hasher.finalize()), digest) << size;
  }
}

TEST(Blake3, LeavesOnlyZerosBehind) {
  // The hasher is built in storage that outlives it, so the bytes can still be read once the
  // destructor has run.
  alignas(Blake3) std::array<std::uint8_t, sizeof(Blake3)> storage{};
  auto* hasher = new (storage.data()) Blake3;
  // 3000 bytes are two whole chunks and 952 bytes more, so there is both finished and pending
  // state to wipe.
  hasher->update(pattern(3000));
  hasher->~Blake3();
  // Volatile makes the compiler perform each read.
  const volatile std::uint8_t* left = storage.data();
  for (std::size_t i = 0; i < storage.size(); ++i) ASSERT_EQ(+left[i], 0) << i;
}

TEST(HashBatch, EqualsHashingEachMessageAlone) {
  std::vector<std::size_t> lengths = {1023, 1024, 1025, 2048, 2049, 3073, 4096, 7000};
  // Covers the empty message, whole blocks of 64 and 128 bytes, and the lengths around them.
  for (std::size_t length = 0; length <= 130; ++length) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    // The counts lie around eight and its multiples: 9 leaves one message over, 18 leaves two.
    for (const std::size_t count : {0, 1, 5, 7, 8, 9, 18}) {
      const auto messages = pattern(length * count);  // not a byte more, so a sanitizer sees any read past the end
      std::vector<Digest> digests(count);
      hash_batch(messages, length, digests);
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(digests[i], blake3(std::span(messages).subspan(i * length, length)))
            << "message " << i << " of " << count << ", length " << length;
      }
    }
  }
}

// Two messages of 65 bytes need 130 bytes, and the input is one short.
TEST(HashBatch, RefusesTooFewMessages) {
  std::vector<Digest> digests(2);
  EXPECT_THROW(hash_batch(pattern(129), 65, digests), CheckFailure);
}

}  // namespace
}  // namespace zorvek
