// The scheduler. A join leaves its second task on the worker's deque, runs the first, and then takes the second back;
// if that was stolen meanwhile, the worker steals other jobs until it has ended. Jobs live on the stack of the thread
// that waits for them, so a running pool never allocates.
//
// A worker that finds nothing to do keeps looking for a short while and then sleeps. No wake-up is lost, because the
// sleeper first announces itself and then looks once more, while a waker first publishes its news and then looks for
// sleepers: one of the two sees the other.
#include "platform/worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "base/check.h"
#include "platform/job_deque.h"
#include "platform/parallel.h"
#include "platform/pool_size.h"

namespace zorvek {
namespace {

// Long enough to bridge the serial stretch between two loops of a proof, which a sleep and a wake-up would slow.
constexpr std::chrono::microseconds SEARCH_BEFORE_SLEEP{100};

struct Worker;

struct Job {
  Job(TaskRef work, Worker* waiting_worker) : task(work), owner(waiting_worker) {}

  void run() noexcept {
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
  }

  void rethrow_failure() const {
    if (failure) std::rethrow_exception(failure);
  }

  TaskRef task;
  Worker* owner;  // null for a job submitted from outside the pool
  std::exception_ptr failure;
  std::atomic<bool> done = false;  // once this is set the job may be gone
  Job* next_submitted = nullptr;
};

struct Worker {
  detail::JobDeque<Job> deque;
  detail::Scheduler* scheduler = nullptr;
  std::size_t index = 0;
  pthread_t thread{};
  std::atomic<bool> asleep = false;  // written under the scheduler's mutex
  std::condition_variable wake_up;
};

thread_local Worker* current_worker = nullptr;

[[noreturn]] void throw_start_error(int error) {
  throw std::system_error(error, std::generic_category(), "worker pool construction failed: cannot start a thread");
}

}  // namespace

class detail::Scheduler {
 public:
  explicit Scheduler(std::size_t workers) : workers_(workers) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  ~Scheduler() {
    stopping_ = true;
    wake_all();
    for (std::size_t i = 0; i < started_; ++i) pthread_join(workers_[i].thread, nullptr);
  }

  std::size_t size() const { return workers_.size(); }

  // 0, or the error number of the first thread that could not be started.
  int start(ThreadStarter start_thread) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) return error;
    error = pthread_attr_setstacksize(&attributes, WORKER_STACK_BYTES);
    const std::scoped_lock lock(mutex_);  // holds the new workers back until all exist
    while (error == 0 && started_ < size()) {
      Worker& worker = workers_[started_];
      worker.scheduler = this;
      worker.index = started_;
      error = start_thread(&worker.thread, &attributes, thread_main, &worker);
      if (error == 0) ++started_;
    }
    pthread_attr_destroy(&attributes);
    stopping_ = error != 0;
    return error;
  }

  // Hands a task to an idle worker and blocks until it has ended.
  void submit(TaskRef task) {
    Job job(task, nullptr);
    {
      const std::scoped_lock lock(mutex_);
      job.next_submitted = submitted_;
      submitted_ = &job;
    }
    wake_all();  // some sleepers may be inside a join, and those do not take it
    std::unique_lock lock(mutex_);
    submitted_done_.wait(lock, [&] { return job.done.load(); });
    job.rethrow_failure();
  }

  void join(Worker& self, TaskRef first, TaskRef second) {
    Job job(second, &self);
    if (size() == 1 || !self.deque.push(&job)) {
      first();
      second();
      return;
    }
    if (sleepers_ != 0) wake_one();
    try {
      first();
    } catch (...) {
      take_back_or_await(self, job);
      throw;
    }
    if (take_back_or_await(self, job)) {
      second();
    } else {
      job.rethrow_failure();
    }
  }

 private:
  static void* thread_main(void* argument) {
    Worker& self = *static_cast<Worker*>(argument);
    std::array<char, 16> name{};
    static_cast<void>(std::snprintf(name.data(), name.size(), "zorvek-%zu", self.index));
    pthread_setname_np(pthread_self(), name.data());
    current_worker = &self;
    self.scheduler->serve(self);
    return nullptr;
  }

  void serve(Worker& self) {
    {
      const std::scoped_lock all_started(mutex_);
    }
    while (!stopping_) {
      steal_until(self, [&] { return stopping_ || submitted_ != nullptr; });
      run_submitted();
    }
  }

  void run_submitted() {
    std::unique_lock lock(mutex_);
    Job* job = submitted_;
    if (job == nullptr) return;
    submitted_ = job->next_submitted;
    lock.unlock();
    job->run();
    lock.lock();
    job->done = true;
    submitted_done_.notify_all();
  }

  // True if the job was still on the deque, and so has not run. Every newer job has been joined by now, and thieves
  // take the oldest first, so the deque either ends with this job or is empty.
  bool take_back_or_await(Worker& self, const Job& job) {
    if (self.deque.pop() != nullptr) return true;
    steal_until(self, [&] { return job.done.load(); });
    return false;
  }

  template <class Condition>
  void steal_until(Worker& self, const Condition& finished) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point idle_since = Clock::now();
    while (!finished()) {
      if (Job* job = steal(self)) {
        run_stolen(*job);
      } else if (Clock::now() - idle_since < SEARCH_BEFORE_SLEEP) {
        std::this_thread::yield();
        continue;
      } else {
        sleep(self, finished);
      }
      idle_since = Clock::now();
    }
  }

  Job* steal(const Worker& thief) {
    for (std::size_t distance = 1; distance < size(); ++distance) {
      if (Job* job = workers_[(thief.index + distance) % size()].deque.steal()) return job;
    }
    return nullptr;
  }

  void run_stolen(Job& job) {
    Worker& owner = *job.owner;
    job.run();
    job.done = true;
    if (owner.asleep) {
      const std::scoped_lock lock(mutex_);
      wake_locked(owner);
    }
  }

  template <class Condition>
  void sleep(Worker& self, const Condition& finished) {
    std::unique_lock lock(mutex_);
    self.asleep = true;
    ++sleepers_;
    const auto has_job = [](const Worker& worker) { return !worker.deque.empty(); };
    if (finished() || std::ranges::any_of(workers_, has_job)) wake_locked(self);
    self.wake_up.wait(lock, [&] { return !self.asleep; });
  }

  // False if the worker was awake.
  bool wake_locked(Worker& worker) {
    if (!worker.asleep) return false;
    worker.asleep = false;
    --sleepers_;
    worker.wake_up.notify_one();
    return true;
  }

  void wake_one() {
    const std::scoped_lock lock(mutex_);
    for (Worker& worker : workers_) {
      if (wake_locked(worker)) return;
    }
  }

  void wake_all() {
    const std::scoped_lock lock(mutex_);
    for (Worker& worker : workers_) wake_locked(worker);
  }

  std::vector<Worker> workers_;
  std::size_t started_ = 0;
  std::atomic<bool> stopping_ = false;

  std::mutex mutex_;  // held to write the two atomics below
  std::atomic<std::size_t> sleepers_ = 0;
  std::atomic<Job*> submitted_ = nullptr;
  std::condition_variable submitted_done_;
};

std::size_t worker_count() noexcept { return current_worker != nullptr ? current_worker->scheduler->size() : 1; }

std::size_t worker_index() noexcept { return current_worker != nullptr ? current_worker->index : 0; }

void detail::join_tasks(TaskRef first, TaskRef second) {
  if (Worker* self = current_worker) {
    self->scheduler->join(*self, first, second);
  } else {
    first();
    second();
  }
}

WorkerPool::WorkerPool(std::size_t workers, ThreadStarter start_thread)
    : scheduler_(std::make_unique<detail::Scheduler>(workers)) {
  ZORVEK_CHECK(workers != 0, "a worker pool needs a worker");
  if (const int error = scheduler_->start(start_thread); error != 0) throw_start_error(error);
}

WorkerPool::~WorkerPool() = default;

std::size_t WorkerPool::size() const { return scheduler_->size(); }

void WorkerPool::run_task(TaskRef task) {
  if (current_worker != nullptr && current_worker->scheduler == scheduler_.get()) {
    task();
  } else {
    scheduler_->submit(task);
  }
}

WorkerPool& LazyWorkerPool::get() {
  const std::scoped_lock lock(mutex_);
  if (pool_) return *pool_;
  if (start_error_ != 0) throw_start_error(start_error_);
  const char* setting = std::getenv("ZORVEK_THREADS");
  try {
    return pool_.emplace(pool_size(setting != nullptr ? setting : "", available_processors()), start_thread_);
  } catch (const std::system_error& error) {
    start_error_ = error.code().value();
    throw;
  }
}

WorkerPool& process_worker_pool() {
  static auto* const lazy = new LazyWorkerPool;
  return lazy->get();
}

}  // namespace zorvek
