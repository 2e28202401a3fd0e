// The rounds that follow the univariate skip, on tables of the two shapes that cost the engine most: thousands of word
// bits, and thousands of pinned rows. The cells are random, since the time does not depend on the constraints holding.
// An operation is a row.
#include <benchmark/benchmark.h>

#include <numeric>

#include "base/bits.h"
#include "product_time.h"
#include "sumcheck/lowering.h"
#include "sumcheck/sumcheck_state.h"
#include "support/dense_sources.h"

namespace zorvek {
namespace {

constexpr std::size_t NUM_VARS = 15;
constexpr std::size_t SKIPPED_VARS = 6;

void run_rounds(benchmark::State& state, const LoweredConstraints& lowered, test::Random& random) {
  std::vector<B256> weights = random.vector<B256>(pow2(SKIPPED_VARS));
  weights[0] += std::accumulate(weights.begin(), weights.end(), B256::one());
  bench::measure_passes(state, pow2(NUM_VARS), [&] {
    SumcheckState sumcheck(lowered, lowered.degree());
    sumcheck.fold_skip_variables(weights);
    while (sumcheck.remaining_variables() > 0) {
      benchmark::DoNotOptimize(sumcheck.round_values(random.b256()));
      sumcheck.bind(random.b256());
    }
    benchmark::DoNotOptimize(sumcheck.claim_values());
  });
}

// 1600 bits a row, each with the constraint s * (next(a_i) + a_i + a_{i+64} * a_{i+128}).
void sumcheck_word_bits(benchmark::State& state) {
  constexpr std::size_t BITS = 1600;
  test::Random random(1);
  test::RandomSources make(NUM_VARS, random);
  std::vector<PolyVariant> columns;
  while (columns.size() < BITS) {
    const ColumnBuffer words = make.cells(ColumnType::B64);
    for (std::size_t pos = 0; pos < 64; ++pos) columns.emplace_back(PolyVariant::WordBit{.words = words, .pos = pos});
  }
  columns.emplace_back(PolyVariant::Column{.cells = make.cells(ColumnType::Bit)});

  ConstraintAst ast;
  for (std::size_t i = 0; i < BITS; ++i) {
    const NodeId product = ast.mul(ast.cell((i + 64) % BITS), ast.cell((i + 128) % BITS));
    ast.add_root(ast.mul(ast.cell(BITS), ast.sum({ast.cell(i, true), ast.cell(i), product})));
  }
  run_rounds(state, lower_table_constraints(ast, columns, random.vector<B256>(NUM_VARS), random.b256()).value(),
             random);
}
BENCHMARK(sumcheck_word_bits)->Unit(benchmark::kMillisecond);

void sumcheck_boundaries(benchmark::State& state) {
  test::Random random(2);
  test::RandomSources make(NUM_VARS, random);
  const PolyVariant column = PolyVariant::Column{.cells = make.cells(ColumnType::B32)};
  LoweredConstraints lowered(random.vector<B256>(NUM_VARS));
  for (std::size_t row = 0; row < pow2(NUM_VARS); row += 8) {
    lowered.add_term(random.b256(), {column, PolyVariant::row_indicator(row, NUM_VARS)});
    lowered.add_term(random.b256(), {PolyVariant::row_indicator(row, NUM_VARS)});
  }
  run_rounds(state, lowered, random);
}
BENCHMARK(sumcheck_boundaries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvek
