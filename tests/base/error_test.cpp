/*
 * Checks that errors turn into the right text, that `Result` carries values, errors and
 * cancellation through nested calls, that a failed check throws, and that a secret is wiped when
 * destroyed. The tests share no state.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/cancel.h"
#include "base/check.h"
#include "base/secret.h"

namespace zorvek {
namespace {

TEST(ProverError, TextsFillTheirPlacesInOrder) {
  // Arguments fill places by meaning, not by position: the fields 16, 2, 3 of `SubtreesDoNotTile`
  // are read as 3, 16, 2. Braces inside an argument, as in "a {} stays", must come out unchanged.
  const std::pair<ProverError::Cause, std::string_view> cases[] = {
      {ConfigError::SecurityTooLow{"digest", 128, 129},
       "Security too low (digest): estimated 128 bits, but 129 required"},
      {ConfigError::EarlyStopTooSmall{1, 4}, "early_stop_vars (1) must be at least fold_arity_log - 1 (4 - 1)"},
      {TraceError::ColumnLengthMismatch{8, 7}, "Trace column length mismatch: expected 8, got 7"},
      {MerkleError::SubtreesDoNotTile{16, 2, 3}, "3 Merkle subtree roots do not tile 16 leaves at level 2"},
      {ProverError::Protocol{"wire", "a {} stays"}, "Protocol error (wire): a {} stays"},
      {ProverError::InvariantViolation{"lp16"}, "Invariant violation: lp16"},
  };
  for (const auto& [cause, text] : cases) EXPECT_EQ(ProverError(cause).text(), text);
}

TEST(Try, YieldsTheValueOrReturnsTheError) {
  const auto make = [](CancelFlag cancel) -> Result<std::unique_ptr<int>> {
    ZORVEK_TRY(cancel.poll());
    return std::make_unique<int>(7);
  };
  const auto use = [&](CancelFlag cancel) -> Result<int> { return *ZORVEK_TRY(make(cancel)) + 1; };

  std::atomic<std::uint8_t> byte = 0;
  EXPECT_EQ(use(CancelFlag()).value(), 8);
  EXPECT_EQ(use(CancelFlag(&byte)).value(), 8);
  byte = 2;
  EXPECT_TRUE(is_cancellation(use(CancelFlag(&byte)).error()));
  // The marker in one of the two parts is not enough to count as a cancellation.
  EXPECT_FALSE(is_cancellation(protocol_error(CANCELLED_MARKER, "other").error()));
  EXPECT_FALSE(is_cancellation(protocol_error("other", CANCELLED_MARKER).error()));
}

TEST(Check, ThrowsInEveryBuild) { EXPECT_THROW(ZORVEK_CHECK(false, "a bug"), CheckFailure); }

TEST(Secret, IsZeroOnceDestroyed) {
  // The storage outlives the `Seed`, so its bytes can be read after the destructor has run;
  // `volatile` keeps those reads real.
  alignas(Seed) volatile std::uint8_t storage[sizeof(Seed)];
  Seed* seed = new (const_cast<std::uint8_t*>(storage)) Seed;
  seed->fill(0xA5);
  seed->~Seed();
  for (std::size_t i = 0; i < sizeof(Seed); ++i) EXPECT_EQ(std::uint8_t{storage[i]}, 0);
}

}  // namespace
}  // namespace zorvek
