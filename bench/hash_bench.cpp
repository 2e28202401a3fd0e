// Hashing, on one thread, and what a parallel loop costs. An operation is a message, a leaf, a node or a loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/blake3.h"
#include "platform/parallel.h"
#include "platform/worker_pool.h"
#include "product_time.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {
namespace {

constexpr std::size_t LEAVES = 4096;

void hash_one_message(benchmark::State& state) {
  const std::vector<std::uint8_t> message(state.range(0), 0x5A);
  bench::measure_passes(state, 1, [&] { benchmark::DoNotOptimize(blake3(message)); });
}
BENCHMARK(hash_one_message)->ArgName("bytes")->Arg(64)->Arg(1024)->Arg(65536);

void hash_leaves(benchmark::State& state) {
  const std::size_t width = state.range(1);
  // A column holds width bytes for each leaf. The first two argument pairs both hash 256 bytes a
  // leaf, from one column or gathered from eight; the third hashes 16 * 128 = 2048.
  const std::vector<std::vector<std::uint8_t>> columns(state.range(0), std::vector<std::uint8_t>(LEAVES * width, 0x5A));
  std::vector<ColumnSlice> slices;
  for (const auto& column : columns) slices.push_back({column, width});
  std::vector<Digest> leaves(LEAVES);
  bench::measure_passes(state, LEAVES, [&] { hash_merkle_leaves(slices, LeafDomain::Columns, leaves); });
}
BENCHMARK(hash_leaves)->ArgNames({"columns", "width"})->Args({1, 256})->Args({8, 32})->Args({16, 128});

void build_merkle_tree(benchmark::State& state) {
  const std::vector<Digest> leaves(LEAVES);
  // A binary tree over 4096 leaves has 2048 + 1024 + ... + 1 = 4095 inner nodes, hence LEAVES - 1
  // operations.
  bench::measure_passes(state, LEAVES - 1, [&] { benchmark::DoNotOptimize(MerkleTree::build_layers(leaves).root()); });
}
BENCHMARK(build_merkle_tree);

void empty_parallel_loop(benchmark::State& state) {
  // The measurement runs inside the pool, so starting the workers is not timed.
  WorkerPool(state.range(0)).run([&] {
    bench::measure_passes(state, 1, [&] {
      // The body does next to nothing, which leaves the cost of the loop itself.
      parallel_for(1024, 1, [](std::size_t begin, std::size_t) { benchmark::DoNotOptimize(begin); });
    });
  });
}
// Wall time is reported because the CPU time of the calling thread would miss what the other
// workers do.
BENCHMARK(empty_parallel_loop)->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
}  // namespace zorvek
