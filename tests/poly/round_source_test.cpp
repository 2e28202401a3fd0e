/*
 * Folds the same sources in two ways, once in their compact forms and once as plain dense tables,
 * and compares rows after each step. Both sides must receive the same weights in the same order:
 * first an optional block of skipped variables, then one variable at a time until a single row is
 * left. Further tests look at when a source gives up its compact form.
 */
#include "poly/round_source.h"

#include <gtest/gtest.h>

#include <numeric>

#include "base/bits.h"
#include "support/dense_sources.h"

namespace zorvek {
namespace {

// 2^k random weights that sum to one.
std::vector<B256> block_weights(std::size_t k, test::Random& random) {
  std::vector<B256> weights = random.vector<B256>(pow2(k));
  // Starting the sum S at one adds S + 1 to the first weight. Equal terms cancel in this field, so
  // the new total is S + S + 1 = 1.
  weights[0] += std::accumulate(weights.begin(), weights.end(), B256::one());
  return weights;
}

// Reads `wanted` in runs of every length and alignment, and compares.
void expect_same_rows(const RoundSources& sources, const test::DenseSources& dense,
                      std::span<const SourceIndex> wanted) {
  const SourceSelection selection = sources.select(wanted);
  const std::size_t pairs = dense.row_count() / 2;
  // Runs of 1, 3, 7 and so on start at pairs 0, 1, 4 and 11; with 16 pairs the fourth run is cut
  // to 5.
  for (std::size_t first = 0, run = 1; first < pairs; first += run, run = 2 * run + 1) {
    const std::size_t count = std::min(run, pairs - first);
    // One line per pair with a slot for every source, wanted or not, so a source keeps its own
    // index within the line.
    std::vector<RowPair> block(count * sources.size());
    sources.read_pairs(selection, first, count, block);
    for (std::size_t pair = first; pair < first + count; ++pair) {
      for (const SourceIndex s : wanted) {
        const RowPair& line = block[(pair - first) * sources.size() + s];
        ASSERT_TRUE(line.even == dense.rows[2 * pair][s] && line.odd == dense.rows[2 * pair + 1][s])
            << "source " << s << ", pair " << pair << ", " << sources.bound_variables() << " variables bound";
      }
    }
  }
}

void expect_same_through_all_folds(std::span<const LoweredSource> list, std::span<const SourceIndex> wanted,
                                   std::size_t num_vars, std::size_t skip, test::Random& random) {
  SCOPED_TRACE(testing::Message() << num_vars << " variables, skip " << skip);
  RoundSources sources(list, num_vars);
  test::DenseSources dense(list, num_vars);
  if (skip != 0) {
    const std::vector<B256> weights = block_weights(skip, random);
    // Binds all skipped variables at once with 2^skip weights, one for each row of a block.
    sources.fold_skip_variables(weights);
    dense.fold(weights);
  }
  while (sources.remaining_variables() > 0) {
    expect_same_rows(sources, dense, wanted);
    const std::vector<B256> weights = block_weights(1, random);
    // The two weights are 1 + r and r, and bind takes r alone.
    sources.bind(weights[1]);
    dense.fold(weights);
  }
  // With no variable left there are no pairs to read, so the single remaining row is compared
  // here.
  EXPECT_TRUE(std::ranges::equal(sources.claim_values(), dense.rows[0]));
}

TEST(RoundSources, EveryKindFoldsLikeItsDenseTable) {
  // The first number is the variable count, the second the skip. {0, 0} folds nothing, and {4, 4}
  // has its last row right after the skip.
  const std::pair<std::size_t, std::size_t> shapes[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {9, 0}, {4, 4},
                                                        {5, 1}, {7, 3}, {8, 4}, {8, 5}, {9, 6}, {9, 7}};
  test::Random random(1);
  for (const auto& [num_vars, skip] : shapes) {
    test::RandomSources make(num_vars, random);
    std::vector<LoweredSource> list;
    for (const PolyVariant& kind : make.one_of_each_kind()) list.emplace_back(kind);
    const auto inner = static_cast<SourceIndex>(list.size());
    // Source 3 appears twice, so its coefficients must add up.
    list.emplace_back(LinearSource{.indices = {0, 3, 3}, .coefficients = {random.b256(), B256::one(), random.b256()}});
    // Refers to the linear source just added, which makes a linear source nested in another.
    list.emplace_back(LinearSource{.indices = {inner, 6}, .coefficients = {B256::one(), B256::one()}});

    std::vector<SourceIndex> all(list.size());
    std::iota(all.begin(), all.end(), 0);
    expect_same_through_all_folds(list, all, num_vars, skip, random);
    // A linear source brings its components with it.
    if (num_vars == 3) expect_same_through_all_folds(list, std::span(all).last(1), num_vars, skip, random);
  }
}

TEST(RoundSources, ManySourcesMayReadTheSameBitOfAWord) {
  test::Random random(2);
  test::RandomSources make(5, random);
  const ColumnBuffer words = make.cells(ColumnType::B64);
  std::vector<LoweredSource> list;
  std::vector<SourceIndex> all;
  for (SourceIndex s = 0; s < 130; ++s) {
    // 130 sources over 64 positions: bits 0 and 1 are read three times, the others twice.
    list.emplace_back(PolyVariant(PolyVariant::WordBit{.words = words, .pos = s % 64}));
    all.push_back(s);
  }
  expect_same_through_all_folds(list, all, 5, 0, random);
}

TEST(RoundSources, WordBitsOfTallTablesStayInTheirWordsForSixVariables) {
  test::Random random(3);
  test::RandomSources make(16, random);
  const std::vector<LoweredSource> list{PolyVariant(PolyVariant::WordBit{.words = make.cells(ColumnType::B8)})};
  RoundSources sources(list, 16);
  for (std::size_t bound = 1; bound <= 7; ++bound) {
    sources.bind(random.b256());
    // Six bindings leave the compact form in place; the seventh replaces it.
    EXPECT_EQ(std::holds_alternative<FoldedWordBit>(sources[0]), bound <= 6) << bound;
  }
}

TEST(RoundSources, ColumnsOfWideTablesStayStoredForOneVariable) {
  test::Random random(4);
  test::RandomSources make(10, random);
  const std::vector<LoweredSource> kinds{PolyVariant(PolyVariant::Column{make.cells(ColumnType::B128), true}),
                                         PolyVariant(PolyVariant::Column{make.cells(ColumnType::B16), false})};
  std::vector<LoweredSource> list;
  // Source s equals kinds[s % 2], so a dense table of two columns can stand for all 1100.
  for (std::size_t s = 0; s < 1100; ++s) list.push_back(kinds[s % 2]);
  RoundSources sources(list, 10);
  test::DenseSources dense(kinds, 10);
  for (std::size_t bound = 1; bound <= 4; ++bound) {
    const std::vector<B256> weights = block_weights(1, random);
    sources.bind(weights[1]);
    dense.fold(weights);
    EXPECT_EQ(std::holds_alternative<FoldedColumn>(sources[0]), bound <= 1) << bound;
    expect_same_rows(sources, dense, std::array<SourceIndex, 2>{0, 1});
    // The last row is where the column that reads the next row has wrapped to the first.
    EXPECT_EQ(sources.value_at(0, dense.row_count() - 1), dense.rows.back()[0]);
  }
}

}  // namespace
}  // namespace zorvek
