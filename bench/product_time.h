// The unit in which the benchmarks report. Timings on a shared machine are noisy and differ from one processor to the
// next, so a time is divided by the time of one reduced B128 product in the same run.
#pragma once

#include <benchmark/benchmark.h>

namespace zorvek::bench {

// The seconds of one product (independent operands in cache, one thread). Measured on the first call.
double product_time();

// A counter that shows the product-times of one operation, where an iteration does this many.
inline benchmark::Counter product_times(double operations) {
  return {operations * product_time(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}

}  // namespace zorvek::bench
