// The queue of one worker (a Chase-Lev deque of fixed size). Its owner pushes and pops at the bottom, newest first;
// other workers steal at the top, oldest first, and so take the largest pieces of a recursive split.
//
// The indices are sequentially consistent: the owner and a thief each write one and then read the other, and the
// scheduler's sleep protocol relies on the same order.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zorvek::detail {

inline constexpr std::size_t CACHE_LINE_BYTES = 64;

template <class Job>
class JobDeque {
 public:
  // Owner only. False when the deque is full.
  bool push(Job* job) {
    const std::int64_t bottom = bottom_.load(std::memory_order_relaxed);
    if (bottom - top_.load() >= CAPACITY) return false;
    slot(bottom).store(job, std::memory_order_relaxed);
    bottom_.store(bottom + 1);
    return true;
  }

  // Owner only. Null when the deque is empty.
  Job* pop() {
    const std::int64_t last = bottom_.load(std::memory_order_relaxed) - 1;
    bottom_.store(last);
    std::int64_t top = top_.load();
    if (top < last) return slot(last).load(std::memory_order_relaxed);
    // At most one job is left, and whoever advances the top has it.
    const bool won = top == last && top_.compare_exchange_strong(top, top + 1);
    bottom_.store(last + 1);
    return won ? slot(last).load(std::memory_order_relaxed) : nullptr;
  }

  // Null when the deque is empty or another worker was faster.
  Job* steal() {
    std::int64_t top = top_.load();
    if (top >= bottom_.load()) return nullptr;
    Job* job = slot(top).load(std::memory_order_relaxed);
    return top_.compare_exchange_strong(top, top + 1) ? job : nullptr;
  }

  bool empty() const { return top_.load() >= bottom_.load(); }

 private:
  // A worker holds one job for each join that it is inside of.
  static constexpr std::int64_t CAPACITY = 256;

  std::atomic<Job*>& slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % CAPACITY]; }

  alignas(CACHE_LINE_BYTES) std::atomic<std::int64_t> top_ = 0;
  alignas(CACHE_LINE_BYTES) std::atomic<std::int64_t> bottom_ = 0;
  std::array<std::atomic<Job*>, CAPACITY> slots_{};
};

}  // namespace zorvek::detail
