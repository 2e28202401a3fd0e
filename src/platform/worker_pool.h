// The work-stealing pool on which proofs run. `run` enters the pool; inside, the functions of parallel.h fork onto it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/task_ref.h"

namespace zorvek {

inline constexpr std::size_t WORKER_STACK_BYTES = std::size_t{16} << 20;

// Has the signature and the contract of `pthread_create`.
using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

namespace detail {
class Scheduler;
}

class WorkerPool {
 public:
  // Starts `workers` (at least 1) threads named "zorvek-0", "zorvek-1", ... If one cannot be started, stops the
  // others and throws `std::system_error`.
  explicit WorkerPool(std::size_t workers, ThreadStarter start_thread = pthread_create);
  // No `run` may be in progress.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t size() const;

  // Runs `job()` on a worker, waits, and returns its result or rethrows its exception. Any thread may call this; a
  // worker of this pool runs the job at once.
  template <class Job>
  std::invoke_result_t<Job&> run(Job&& job) {
    using T = std::invoke_result_t<Job&>;
    if constexpr (std::is_void_v<T>) {
      run_task(TaskRef(job));
    } else {
      std::optional<T> result;
      run([&] { result.emplace(job()); });
      return std::move(*result);
    }
  }

 private:
  void run_task(TaskRef task);

  std::unique_ptr<detail::Scheduler> scheduler_;
};

// A pool built on first use, sized by `ZORVEK_THREADS` and the available processors at that moment.
class LazyWorkerPool {
 public:
  explicit LazyWorkerPool(ThreadStarter start_thread = pthread_create) : start_thread_(start_thread) {}

  // If a thread cannot be started, this and every later call throw `std::system_error`. Running out of memory is not
  // remembered: the next call tries again.
  WorkerPool& get();

 private:
  ThreadStarter start_thread_;
  std::mutex mutex_;
  std::optional<WorkerPool> pool_;
  int start_error_ = 0;
};

// The process's one `LazyWorkerPool`, which is never destroyed.
WorkerPool& process_worker_pool();

}  // namespace zorvek
