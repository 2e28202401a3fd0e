// The unit in which the benchmarks report. Timings on a shared machine are noisy and differ from one processor to the
// next, so a time is divided by the time of one reduced B128 product in the same run.
#pragma once

namespace zorvek::bench {

// The seconds of one product (independent operands in cache, one thread). Measured on the first call.
double product_time();

}  // namespace zorvek::bench
