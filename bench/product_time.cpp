/*
 * Finds the seconds of one B128 product by timing passes over two arrays of random operands, and
 * keeps the answer for the life of the process.
 */
#include "product_time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "field/b128.h"
#include "support/random.h"

namespace zorvek::bench {
namespace {

// The fastest of many short passes: whatever else the machine does can only add time.
double measure_product_time() {
  constexpr std::size_t COUNT = 512;
  constexpr std::size_t SWEEPS = 32;
  test::Random random;
  const auto a = random.next<std::array<B128, COUNT>>();
  const auto b = random.next<std::array<B128, COUNT>>();
  std::array<B128, COUNT> products;

  auto fastest = std::chrono::duration<double>::max();
  for (int pass = 0; pass < 1000; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t sweep = 0; sweep < SWEEPS; ++sweep) {
      for (std::size_t i = 0; i < COUNT; ++i) products[i] = a[i] * b[i];
      // The compiler must assume that the products are read and memory changes, so it cannot merge
      // the sweeps into one.
      benchmark::DoNotOptimize(products.data());
      benchmark::ClobberMemory();
    }
    fastest = std::min<std::chrono::duration<double>>(fastest, std::chrono::steady_clock::now() - start);
  }
  // A pass makes 512 * 32 = 16,384 products.
  return fastest.count() / (COUNT * SWEEPS);
}

}  // namespace

double product_time() {
  // Initialised once, even with several threads, so all ratios in a process share one unit.
  static const double seconds = measure_product_time();
  return seconds;
}

}  // namespace zorvek::bench
