/*
 * Runs the pool's scheduler on real threads. Work enters through run and splits up with join and
 * parallel_for_each; latches inside the tasks force a chosen interleaving, so a scheduling mistake
 * can show as a test that hangs instead of a failed expectation. The lazy pool takes its thread
 * count from the environment, and a substitute thread starter refuses after a set number of
 * starts.
 */
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/parallel.h"

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// Ends only if every worker of the pool takes a share.
void on_every_worker(WorkerPool& pool, const auto& action) {
  // A worker blocked here cannot take another iteration, and nobody passes until size() iterations
  // have begun, so each worker runs action once.
  std::latch all_here(static_cast<std::ptrdiff_t>(pool.size()));
  pool.run([&] {
    parallel_for_each(pool.size(), [&](std::size_t) {
      all_here.arrive_and_wait();
      action();
    });
  });
}

std::uint64_t fibonacci(unsigned n) {
  if (n < 2) return n;
  const auto [a, b] = join([&] { return fibonacci(n - 1); }, [&] { return fibonacci(n - 2); });
  return a + b;
}

TEST(WorkerPool, NamesItsWorkersAndGivesThemLargeStacks) {
  WorkerPool pool(3);
  std::vector<std::string> names(3);
  on_every_worker(pool, [&] {
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    // Workers write different elements, so no lock is needed; at() throws if an index lies outside
    // the pool.
    names.at(worker_index()) = name.data();

    pthread_attr_t attributes;
    std::size_t stack_bytes = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_bytes);
    pthread_attr_destroy(&attributes);
    EXPECT_GE(stack_bytes, 16U << 20);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"zorvek-0", "zorvek-1", "zorvek-2"}));
}

TEST(WorkerPool, RunsJobsFromItsOwnWorkersOtherPoolsAndManyThreads) {
  WorkerPool single(1);
  WorkerPool pool(4);
  // The pool's one worker must execute the inner job itself; queueing it and blocking would leave
  // nobody to run it.
  EXPECT_EQ(single.run([&] { return single.run(worker_count); }), 1U);
  EXPECT_EQ(single.run([&] { return pool.run(worker_count); }), 4U);

  std::vector<std::thread> hosts;
  for (int host = 0; host < 6; ++host) {
    hosts.emplace_back([&] {
      for (int call = 0; call < 20; ++call) EXPECT_EQ(pool.run([] { return fibonacci(15); }), 610U);
    });
  }
  for (std::thread& host : hosts) host.join();
}

TEST(WorkerPool, SleepsWhenIdleAndWakesForWork) {
  WorkerPool pool(4);
  for (int round = 0; round < 40; ++round) {
    std::this_thread::sleep_for(round * 10us);  // before, at and after the moment when the workers fall asleep
    on_every_worker(pool, [&] { std::this_thread::sleep_for(worker_index() * round * 5us); });
  }
  // clock() counts the CPU time of the whole process: four spinning workers could burn 800 ms
  // during this sleep, and the limit is 100 ms.
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(std::clock() - before, CLOCKS_PER_SEC / 10);
}

TEST(WorkerPool, AWaitingWorkerHelpsTheThief) {
  WorkerPool pool(2);
  // Two arrivals are needed, so the halves of the outer join sit on different workers. The worker
  // with the short half then waits for the other, and helped opens only if it takes one of the two
  // meet tasks meanwhile.
  std::latch stolen(2);
  std::latch helped(2);
  const auto meet = [&] { helped.arrive_and_wait(); };
  pool.run([&] {
    join([&] { stolen.arrive_and_wait(); },
         [&] {
           stolen.arrive_and_wait();
           join(meet, meet);
         });
  });
}

TEST(WorkerPool, NestsJoinsDeeperThanADequeHolds) {
  WorkerPool pool(2);
  std::latch stolen(2);
  std::latch released(1);
  std::atomic<int> ran = 0;
  const auto descend = [&](const auto& self, int depth) -> void {
    if (depth == 0) return released.count_down();
    // Atomic because both workers may execute these tasks once released has opened.
    join([&] { self(self, depth - 1); }, [&] { ++ran; });
  };
  pool.run([&] {
    join(
        [&] {
          stolen.arrive_and_wait();
          descend(descend, 1000);
        },
        [&] {  // keeps the other worker from stealing until the deque has filled
          stolen.arrive_and_wait();
          released.wait();
        });
  });
  EXPECT_EQ(ran, 1000);
}

TEST(WorkerPool, AnExceptionReachesTheWaiterAfterTheOtherTaskHasEnded) {
  WorkerPool pool(2);
  for (const bool first_throws : {true, false}) {
    std::latch both_started(2);
    // A plain bool is enough because it is read after run returns. If join left early, the slower
    // task would still be using these locals.
    bool other_ended = false;
    const auto task = [&](bool throws) {
      both_started.arrive_and_wait();
      if (throws) throw std::bad_alloc();
      std::this_thread::sleep_for(5ms);
      other_ended = true;
    };
    EXPECT_THROW(pool.run([&] { join([&] { task(first_throws); }, [&] { task(!first_throws); }); }), std::bad_alloc);
    EXPECT_TRUE(other_ended);
  }
}

TEST(WorkerPool, StaysUsableAfterExceptionsInNestedLoops) {
  WorkerPool pool(4);
  // Cell 20 * outer + inner throws: 45 is outer 2, inner 5. Steps of three give 134 failing runs
  // on one pool.
  for (std::size_t thrower = 0; thrower < 400; thrower += 3) {
    const auto nested = [&] {
      parallel_for_each(20, [&](std::size_t outer) {
        parallel_for_each(20, [&](std::size_t inner) {
          if (20 * outer + inner == thrower) throw std::range_error("thrown");
        });
      });
    };
    EXPECT_THROW(pool.run(nested), std::range_error);
  }
  EXPECT_EQ(pool.run([] { return fibonacci(22); }), 17711U);
}

int threads_allowed = 0;

int start_few_threads(pthread_t* thread, const pthread_attr_t* attributes, void* (*main)(void*), void* argument) {
  // The budget drops on refusals too: with 2 allowed, two starts succeed and the third gets
  // EAGAIN. The error is the return value, as with pthread_create, not errno.
  return threads_allowed-- > 0 ? pthread_create(thread, attributes, main, argument) : EAGAIN;
}

class LazyPool : public testing::Test {
  void SetUp() override { setenv("ZORVEK_THREADS", "3", 1); }
  void TearDown() override { unsetenv("ZORVEK_THREADS"); }
};

TEST_F(LazyPool, ReadsItsSettingOnce) {
  LazyWorkerPool lazy;
  std::thread rival([&] { EXPECT_EQ(lazy.get().size(), 3U); });
  const WorkerPool& pool = lazy.get();
  // Joined before setenv, which must not run while another thread may read the environment.
  rival.join();
  setenv("ZORVEK_THREADS", "5", 1);
  EXPECT_EQ(&lazy.get(), &pool);
  EXPECT_EQ(pool.size(), 3U);
}

TEST_F(LazyPool, RemembersThatAThreadCouldNotBeStarted) {
  LazyWorkerPool lazy(start_few_threads);
  // The second budget would be ample, so the error in that round is the remembered one.
  for (const int allowed : {2, 100}) {
    threads_allowed = allowed;
    try {
      lazy.get();
      ADD_FAILURE() << "a pool was built";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), EAGAIN);
      EXPECT_TRUE(std::string_view(error.what()).starts_with("worker pool construction failed")) << error.what();
    }
  }
}

TEST_F(LazyPool, TriesAgainAfterRunningOutOfMemory) {
  LazyWorkerPool lazy([](pthread_t* thread, const pthread_attr_t* attributes, void* (*main)(void*), void* argument) {
    // Thrown, not returned: this failure must leave the lazy pool able to start afresh, as the
    // budget of 3 shows below.
    if (start_few_threads(thread, attributes, main, argument) != 0) throw std::bad_alloc();
    return 0;
  });
  threads_allowed = 1;
  EXPECT_THROW(lazy.get(), std::bad_alloc);
  threads_allowed = 3;
  EXPECT_EQ(lazy.get().run(worker_count), 3U);
}

}  // namespace
}  // namespace zorvek
