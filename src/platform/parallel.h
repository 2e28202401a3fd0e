// Fork-join and parallel loops. Everything here runs on the pool of the calling worker, and as plain serial code when
// the caller is no worker or its pool has only one. Calls may nest, and none allocates. An exception thrown by a body
// reaches the caller once the work already started has ended; work not yet started may be dropped.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/bits.h"
#include "base/error.h"
#include "platform/task_ref.h"

namespace zorvek {

// The number of workers in the caller's pool; 1 when the caller is no worker.
std::size_t worker_count() noexcept;

// The caller's index below `worker_count()`. A worker runs other tasks while it waits inside a `join` or a loop, so
// scratch memory chosen by this index must not be held across a nested one.
std::size_t worker_index() noexcept;

namespace detail {

void join_tasks(TaskRef first, TaskRef second);

// Cuts [0, count) into near-equal chunks at multiples of `min_chunk`, several for each worker so that they even out.
class Chunks {
 public:
  Chunks(std::size_t count, std::size_t min_chunk) : count_(count), unit_(std::max<std::size_t>(min_chunk, 1)) {
    if (count / 2 < unit_) return;
    const std::size_t workers = worker_count();
    if (workers == 1) return;
    const std::size_t units = count / unit_;
    size_ = std::min(units, CHUNKS_PER_WORKER * workers);
    units_each_ = units / size_;
    longer_chunks_ = units % size_;
  }

  std::size_t size() const { return size_; }

  // Where a chunk begins; `start(size())` is the end of the range.
  std::size_t start(std::size_t chunk) const {
    return chunk == size_ ? count_ : (chunk * units_each_ + std::min(chunk, longer_chunks_)) * unit_;
  }

 private:
  static constexpr std::size_t CHUNKS_PER_WORKER = 8;

  std::size_t count_;
  std::size_t unit_;
  std::size_t size_ = 1;
  std::size_t units_each_ = 0;
  std::size_t longer_chunks_ = 0;
};

template <class Body>
void run_chunks(const Chunks& chunks, std::size_t first, std::size_t last, Body& body) {
  if (last - first == 1) {
    body(chunks.start(first), chunks.start(last));
    return;
  }
  const std::size_t middle = first + (last - first) / 2;
  auto left = [&] { run_chunks(chunks, first, middle, body); };
  auto right = [&] { run_chunks(chunks, middle, last, body); };
  join_tasks(TaskRef(left), TaskRef(right));
}

template <class T, class Part, class Combine>
T reduce_chunks(const Chunks& chunks, std::size_t first, std::size_t last, Part& part, Combine& combine) {
  if (last - first == 1) return part(chunks.start(first), chunks.start(last));
  const std::size_t middle = first + (last - first) / 2;
  std::optional<T> low;
  std::optional<T> high;
  auto left = [&] { low.emplace(reduce_chunks<T>(chunks, first, middle, part, combine)); };
  auto right = [&] { high.emplace(reduce_chunks<T>(chunks, middle, last, part, combine)); };
  join_tasks(TaskRef(left), TaskRef(right));
  return combine(std::move(*low), std::move(*high));
}

}  // namespace detail

// Runs `a()` and `b()`, possibly at the same time. Returns nothing if both return nothing, else the pair of results.
template <class A, class B>
auto join(A&& a, B&& b) {
  using First = std::invoke_result_t<A&>;
  using Second = std::invoke_result_t<B&>;
  if constexpr (std::is_void_v<First> && std::is_void_v<Second>) {
    detail::join_tasks(TaskRef(a), TaskRef(b));
  } else {
    std::optional<First> first;
    std::optional<Second> second;
    join([&] { first.emplace(a()); }, [&] { second.emplace(b()); });
    return std::pair<First, Second>(std::move(*first), std::move(*second));
  }
}

// Calls `body(begin, end)` on disjoint ranges that cover [0, count). Every range begins at a multiple of `min_chunk`
// and is at least that long (unless `count` is less). With one worker this is the single call `body(0, count)`.
template <class Body>
void parallel_for(std::size_t count, std::size_t min_chunk, Body&& body) {
  if (count == 0) return;
  const detail::Chunks chunks(count, min_chunk);
  detail::run_chunks(chunks, 0, chunks.size(), body);
}

// Calls `body(index)` for every index below `count`: the loop for a few large items.
template <class Body>
void parallel_for_each(std::size_t count, Body&& body) {
  parallel_for(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t index = begin; index < end; ++index) body(index);
  });
}

// Computes `part(begin, end)` on the ranges of `parallel_for` and merges neighbours, in index order, with the
// associative `combine(T&& left, T&& right) -> T`. An empty range gives `part(0, 0)`.
template <class Part, class Combine>
auto parallel_reduce(std::size_t count, std::size_t min_chunk, Part&& part, Combine&& combine) {
  using T = std::decay_t<std::invoke_result_t<Part&, std::size_t, std::size_t>>;
  const detail::Chunks chunks(count, min_chunk);
  return detail::reduce_chunks<T>(chunks, 0, chunks.size(), part, combine);
}

// `parallel_reduce` with `+=`; where the parts are vectors or arrays of one length, element by element.
template <class Part>
auto parallel_sum(std::size_t count, std::size_t min_chunk, Part&& part) {
  return parallel_reduce(count, min_chunk, part, [](auto sum, const auto& term) {
    if constexpr (requires { sum += term; }) {
      sum += term;
    } else {
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += term[i];
    }
    return sum;
  });
}

// Calls `body(begin, end) -> Result<void>` on the pieces of [0, count) of **exactly** `piece` items (the last may be
// shorter), with any number of workers, so that a body that polls for cancellation polls once a piece. Returns the
// error of the first piece, in index order, that fails; once a piece has failed no later one is started.
template <class Body>
Result<void> try_parallel_for(std::size_t count, std::size_t piece, Body&& body) {
  piece = std::max<std::size_t>(piece, 1);
  const std::size_t pieces = div_ceil(count, piece);
  std::atomic<std::size_t> failed_at = pieces;
  const auto run_pieces = [&](std::size_t first, std::size_t last) -> Result<void> {
    for (std::size_t i = first; i < last && i < failed_at.load(std::memory_order_relaxed); ++i) {
      const std::size_t begin = i * piece;
      Result<void> result = body(begin, begin + std::min(piece, count - begin));
      if (!result) {
        std::size_t earliest = pieces;
        while (i < earliest && !failed_at.compare_exchange_weak(earliest, i, std::memory_order_relaxed)) {
        }
        return result;
      }
    }
    return {};
  };
  return parallel_reduce(pieces, 1, run_pieces, [](Result<void> left, Result<void> right) {
    return left ? std::move(right) : std::move(left);
  });
}

// `try_parallel_for` with `body(index) -> Result<void>`.
template <class Body>
Result<void> try_parallel_for_each(std::size_t count, Body&& body) {
  return try_parallel_for(count, 1, [&](std::size_t index, std::size_t) -> Result<void> { return body(index); });
}

}  // namespace zorvek
