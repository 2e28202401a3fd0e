/*
 * Checks seed derivation and the one-time pad against BLAKE3 hashes assembled by hand, so a change
 * in the order or encoding of the hashed inputs shows up here.
 */
#include "commit/seeds.h"

#include <gtest/gtest.h>

#include "commit/one_time_pad.h"
#include "platform/blake3.h"
#include "platform/worker_pool.h"
#include "support/random.h"
#include "transcript/transcript.h"

namespace zorvek {
namespace {

// Builds the generator anew, so repeated calls give the same seed; the pad seed test calls it
// twice and relies on this.
Seed random_seed() { return Seed(test::Random(1).next<Digest>()); }

TEST(Seeds, APadSeedFollowsTheTranscriptWithoutAdvancingIt) {
  Transcript transcript("label");
  const Seed seed = derive_pad_seed(random_seed(), transcript, "trace");
  // Drawn after the derivation: had that advanced the transcript, this challenge would differ from
  // the one hashed into the seed.
  const Digest binding = transcript.challenge_bytes("otp_binding");
  EXPECT_EQ(Digest(seed), Blake3().update(random_seed()).update("trace").update(binding).finalize());
}

TEST(OneTimePad, HandsOutEachHashOnce) {
  constexpr std::size_t COUNT = 2051;  // two tasks, the last batch partial
  const Seed seed = random_seed();
  OneTimePad pad = WorkerPool(2).run([&] { return expand_pad(seed, COUNT).value(); });
  for (std::uint64_t i = 0; i < COUNT; ++i) {
    const Digest digest = Blake3().update(seed).update(std::bit_cast<std::array<std::uint8_t, 8>>(i)).finalize();
    ASSERT_EQ(pad.take().value(), load_unaligned<B256>(digest.data())) << i;
    ASSERT_EQ(Digest(derive_labelled_seed(seed, "", i)), digest);
  }
  EXPECT_EQ(pad.take().error().text(), "Protocol error (outer): one-time pad exhausted");
  EXPECT_EQ(pad.position(), COUNT);
}

}  // namespace
}  // namespace zorvek
