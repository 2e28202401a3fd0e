// The commitment and its kernels, on one thread. An operation is a butterfly, or a word of the trace.
#include <benchmark/benchmark.h>

#include <vector>

#include "commit/column_commitment.h"
#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"
#include "product_time.h"
#include "support/random.h"

namespace zorvek {
namespace {

template <class F>
void additive_ntt(benchmark::State& state) {
  // The argument is the base-2 logarithm of the length, so Arg(20) transforms 1,048,576 elements.
  const std::size_t log_len = state.range(0);
  std::vector<F> words = test::Random().vector<F>(pow2(log_len));
  // A transform has log_len layers of half as many butterflies as elements: 7 * 64 = 448 for
  // Arg(7). It works on words in place, so each pass starts from what the last one left.
  bench::measure_passes(state, log_len * words.size() / 2,
                        [&] { AdditiveNtt<F>::forward(words, cantor_point<F>(words.size())); });
}
BENCHMARK(additive_ntt<B32>)->Arg(20);
BENCHMARK(additive_ntt<B64>)->Arg(20);
BENCHMARK(additive_ntt<B128>)->Arg(7)->Arg(20);
BENCHMARK(additive_ntt<B256>)->Arg(7)->Arg(20);

constexpr std::size_t WORDS = pow2(20);

// 16 sources, each a full word of cells of one type.
class PackedTrace {
 public:
  explicit PackedTrace(ColumnType type)
      : cells_(test::Random().bytes(WORDS * 128 / column_type_bits(type) * element_size(type))) {
    // 16 sources of 2^16 rows make the 2^20 words of WORDS. The 16 and 4 given to the source set
    // and to the plan are the logarithms of the same two sizes, so all of them must change
    // together.
    constexpr std::size_t ROWS = pow2(16);
    std::vector<ColumnSource> sources;
    for (const std::uint8_t* data = cells_.data(); sources.size() < 16;) {
      ColumnSource::BitSelection selection;
      // data runs on across sources, so no two entries share cells. B32 gives four entries per
      // source, at bits 0, 32, 64 and 96, each 256 KiB long; the 16 sources use up the 16 MiB of
      // cells_ exactly.
      for (std::size_t bit = 0; bit < 128; bit += column_type_bits(type), data += ROWS * element_size(type)) {
        selection.entries.push_back({{type, data, ROWS}, bit});
      }
      sources.push_back({selection});
    }
    sets_.push_back(ColumnSourceSet::create(LaneKind::B128, 16, 4, {}, sources).value());
    set = sets_.data();
    const ProverConfig config{.num_queries = 148, .log_inv_rate = 2, .fold_arity_log = 3, .early_stop_vars = 6};
    plan = FoldPlan::create(config, {{{.log_block_rows = 16, .log_blocks = 4, .min_lane = LaneKind::B128}}}).value();
  }

  Result<MerkleTree> commit() const { return commit_columns(plan, plan.layers[0], {&set, 1}, {}); }

  // Points into sets_, whose sources point into cells_, so neither vector may be resized while set
  // is in use.
  const ColumnSourceSet* set;
  FoldPlan plan;

 private:
  std::vector<std::uint8_t> cells_;
  std::vector<ColumnSourceSet> sets_;
};

void pack_columns(benchmark::State& state) {
  const PackedTrace trace(static_cast<ColumnType>(state.range(0)));
  std::vector<B128> words(1024);
  bench::measure_passes(state, WORDS, [&] {
    for (std::size_t p = 0; p < WORDS; p += words.size()) trace.set->fill_words(p, std::span(words));
  });
}
BENCHMARK(pack_columns)->ArgName("type")->DenseRange(0, 4);

void commit_trace(benchmark::State& state) {
  const PackedTrace trace(ColumnType::B32);
  bench::measure_passes(state, WORDS, [&] { benchmark::DoNotOptimize(trace.commit()); });
}
BENCHMARK(commit_trace);

void open_trace(benchmark::State& state) {
  const PackedTrace trace(ColumnType::B32);
  const MerkleTree tree = trace.commit().value();
  test::Random random;
  std::vector<std::uint64_t> queries(trace.plan.num_queries);
  // Queries are drawn independently and may repeat. They and the tree are made once, outside the
  // timed passes.
  for (std::uint64_t& query : queries) query = random.below(tree.num_leaves());
  bench::measure_passes(state, WORDS, [&] {
    benchmark::DoNotOptimize(
        open_committed_group(trace.plan, trace.plan.layers[0], {&trace.set, 1}, tree, queries, {}));
  });
}
BENCHMARK(open_trace);

}  // namespace
}  // namespace zorvek
