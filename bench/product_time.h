// The unit in which the benchmarks report. Timings on a shared machine are noisy and differ from one processor to the
// next, so a time is divided by the time of one reduced B128 product in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace zorvek::bench {

// The seconds of one product (independent operands in cache, one thread). Measured on the first call.
double product_time();

// Runs the benchmark's loop on pass(), which does this many operations, and reports the product-times of one. The
// fastest pass counts, as it does for the unit.
template <class Pass>
void measure_passes(benchmark::State& state, std::size_t operations, const Pass& pass) {
  auto fastest = std::chrono::duration<double>::max();
  for ([[maybe_unused]] auto iteration : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    benchmark::ClobberMemory();
    fastest = std::min<std::chrono::duration<double>>(fastest, std::chrono::steady_clock::now() - start);
  }
  state.counters["product_times"] = fastest.count() / static_cast<double>(operations) / product_time();
}

}  // namespace zorvek::bench
