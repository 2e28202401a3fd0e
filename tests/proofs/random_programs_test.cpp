/*
 * Proves and verifies statements generated from consecutive seeds, and names the seed on failure
 * so that the case can be made again.
 */
#include <gtest/gtest.h>

#include "support/random_program.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// With --gtest_shuffle, every --gtest_random_seed and every --gtest_repeat takes another batch.
void expect_accepted(std::uint64_t first_seed, std::uint64_t count, std::size_t max_vars) {
  // The step of 10,000 exceeds every seed used below, the highest being 1399, so batches of
  // different random seeds do not overlap.
  if (GTEST_FLAG_GET(shuffle)) first_seed += 10'000 * std::uint64_t(testing::UnitTest::GetInstance()->random_seed());
  for (std::uint64_t seed = first_seed; seed < first_seed + count; ++seed) {
    EXPECT_EQ(prove_and_verify(random_statement(seed, max_vars)), "") << "seed " << seed;
  }
}

TEST(RandomPrograms, ProveAndVerify) { expect_accepted(0, 24, 9); }

TEST(HeavyRandomPrograms, ProveAndVerify) { expect_accepted(1000, 400, 14); }

}  // namespace
}  // namespace zorvek::test
