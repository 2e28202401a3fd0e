/*
 * Tests the parallel loops and reductions for what must not depend on scheduling: full coverage,
 * order of combination and choice of error. Most tests run their body through one helper, first on
 * the plain test thread and then inside pools of 1, 2 and 5 workers, so that serial and parallel
 * runs meet the same expectations. The last test instead pins down the schedule of a pool of two
 * with latches.
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <vector>

#include "platform/worker_pool.h"

namespace zorvek {
namespace {

// Runs the check outside any pool, and then in pools of several sizes.
void in_every_setting(const auto& check) {
  check();
  for (const std::size_t workers : {1, 2, 5}) WorkerPool(workers).run(check);
}

TEST(ParallelFor, CoversTheRangeOnceInAlignedChunks) {
  in_every_setting([] {
    for (const std::size_t count : {0, 1, 7, 127, 128, 129, 1000, 4099}) {
      for (const std::size_t min_chunk : {1, 3, 64, 5000}) {
        std::vector<int> visits(count);
        std::atomic<std::size_t> calls = 0;
        parallel_for(count, min_chunk, [&](std::size_t begin, std::size_t end) {
          EXPECT_EQ(begin % min_chunk, 0U);
          // A chunk may be shorter than the minimum only if the whole range is.
          EXPECT_GE(end - begin, std::min(min_chunk, count));
          // The increments take no lock, which relies on chunks that do not overlap.
          for (std::size_t i = begin; i < end; ++i) ++visits.at(i);
          ++calls;
        });
        EXPECT_EQ(visits, std::vector<int>(count, 1)) << count << " in chunks of " << min_chunk;
        // A split needs several workers and room for two full chunks: with a minimum of 64, 127
        // items run as one call and 128 are divided.
        EXPECT_EQ(calls > 1, worker_count() > 1 && count >= 2 * min_chunk);
      }
    }
  });
}

TEST(ParallelReduce, CombinesInIndexOrder) {
  // Joining strings is not commutative, so parts combined out of order would change the text.
  const auto spell = [](std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) text += std::to_string(i) + ' ';
    return text;
  };
  in_every_setting([&] {
    for (const std::size_t count : {0, 1, 13, 1000}) EXPECT_EQ(parallel_sum(count, 2, spell), spell(0, count));
  });
}

TEST(ParallelReduce, SumsArraysElementByElementInNestedLoops) {
  in_every_setting([] {
    const auto sums = parallel_sum(100, 1, [](std::size_t begin, std::size_t end) {
      std::array<std::size_t, 2> part{};
      for (std::size_t i = begin; i < end; ++i) {
        // The inner loop adds up the lengths of its chunks and so gives i. The outer sums are then
        // 0 + 2 + ... + 98 = 2450 and 1 + 3 + ... + 99 = 2500.
        part[i % 2] += parallel_sum(i, 1, [](std::size_t from, std::size_t to) { return to - from; });
      }
      return part;
    });
    EXPECT_EQ(sums, (std::array<std::size_t, 2>{2450, 2500}));
  });
}

TEST(TryParallelFor, GivesTheErrorOfTheFirstPieceThatFails) {
  in_every_setting([] {
    // 1003 items make 101 pieces, the last starting at 1000 with three items. A first failure at
    // 1010 lies beyond them all, so that run succeeds.
    for (const std::size_t first_bad : {0, 10, 500, 1000, 1010}) {
      std::vector<int> visits(1003);
      const auto result = try_parallel_for(visits.size(), 10, [&](std::size_t begin, std::size_t end) -> Result<void> {
        EXPECT_EQ(end, std::min(begin + 10, visits.size()));
        // Every piece from first_bad on would fail, yet the lowest must be reported, and all
        // pieces before it must have run.
        if (begin >= first_bad) return fail(MerkleError::SubtreeRootMismatch{begin});
        for (std::size_t i = begin; i < end; ++i) ++visits[i];
        return {};
      });
      for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i], i < first_bad ? 1 : 0);
      ASSERT_EQ(result.has_value(), first_bad >= visits.size());
      if (!result) {
        EXPECT_EQ(result.error().as<MerkleError::SubtreeRootMismatch>()->subtree, first_bad);
      }
    }
  });
}

TEST(TryParallelFor, StartsNoLaterPieceAfterAFailure) {
  std::latch other_busy(2);
  std::latch loop_ended(1);
  int started = 0;
  const auto loop = [&] {
    other_busy.arrive_and_wait();  // so this worker runs every chunk itself, in order
    EXPECT_FALSE(try_parallel_for_each(1000, [&](std::size_t index) -> Result<void> {
      ++started;
      if (index == 3) return invariant_violation("test");
      return {};
    }));
    loop_ended.count_down();
  };
  // Holds the second worker until the loop is over, so it cannot take chunks.
  const auto stay_busy = [&] {
    other_busy.arrive_and_wait();
    loop_ended.wait();
  };
  // The two tasks wait for each other at the latch, so the pool needs two workers.
  WorkerPool(2).run([&] { join(loop, stay_busy); });
  // Indices 0, 1, 2 and 3 were started, the last being the one that failed.
  EXPECT_EQ(started, 4);
}

}  // namespace
}  // namespace zorvek
