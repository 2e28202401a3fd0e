/*
 * Checks how tables are cut into runs of columns and packed into padded polynomials, and that the
 * resulting data is placed and masked correctly. FoldPool::build turns expansion tables into a
 * layout and a fold plan; unit_weights then gives each unit its batching weight from the same
 * layout. The SourceSets tests go on to fill that layout: split_trace_pieces supplies the trace
 * runs and table_source_sets the rest, and the two lists joined in this order must match the
 * plan's entries one by one.
 */
#include "commit/fold_pool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commit/seeds.h"
#include "commit/source_sets.h"
#include "poly/eq_table.h"
#include "support/random.h"

namespace zorvek {
namespace {

// A table of B128 columns.
struct Table {
  std::size_t num_vars, columns, helpers = 0;
};

ProverConfig config(bool zero_knowledge, std::size_t queries = 8, std::size_t arity_log = 2) {
  return {.num_queries = queries,
          .zero_knowledge = zero_knowledge,
          .log_inv_rate = 1,
          .fold_arity_log = arity_log,
          .early_stop_vars = 3};
}

ExpansionTable expansion_of(const Table& table, bool zero_knowledge) {
  return build_expansion_table(std::vector(table.columns, ColumnType::B128), std::nullopt, zero_knowledge ? 1 : 0,
                               table.helpers, std::vector<std::uint8_t>(table.columns))
      .value();
}

// The same zero_knowledge flag must reach both the expansion and the pool, since the expansion
// adds the mask columns whose cells the pool counts as noise. A table's position in the list
// becomes its number in the runs.
Result<FoldPool> pool_of(const std::vector<Table>& tables, const ProverConfig& config) {
  std::vector<PoolInput> inputs;
  for (const Table& table : tables) inputs.push_back({expansion_of(table, config.zero_knowledge), table.num_vars});
  return FoldPool::build(std::move(inputs), config);
}

// For each polynomial: its run, or "h"; its extra noise blocks; its padded variables.
std::string describe(const Result<FoldPool>& pool) {
  if (!pool) return pool.error().text();
  testing::Message text;
  // The bound is extra_noise_blocks, not plan.entries: a hiding plan ends with mask polynomials
  // that have no entry here, so they are not printed. Trace runs come first, and what follows them
  // are helper polynomials.
  for (std::size_t i = 0; i < pool->extra_noise_blocks.size(); ++i) {
    if (i != 0) text << " ";
    if (i < pool->runs.size()) {
      text << pool->runs[i].table << "[" << pool->runs[i].start << "," << pool->runs[i].end << ")";
    } else {
      text << "h";
    }
    text << "+" << pool->extra_noise_blocks[i] << ":" << pool->plan.entries[i].padded_vars;
  }
  return text.GetString();
}

TEST(FoldPool, ChoosesTheSmallestLayout) {
  struct Case {
    std::vector<Table> tables;
    ProverConfig config;
    std::string layout;
  };
  // A run counts units, and in hiding mode its first run includes the mask column. So 0[0,2)+40:6
  // is one column, one mask and 40 more noise blocks of one row: 42 slots, padded to 64. Further
  // runs come after the first run of every table, and none is padded to fewer than the main
  // variables less the arity. That is why single columns of 2^6 rows still take 7 variables beside
  // a main run of 9. The row with the largest query count expects 65 variables, so its noise count
  // must not wrap.
  const Case cases[] = {
      // A cut that saves nothing is not taken.
      {{{6, 16}}, config(false), "0[0,16)+0:10"},
      // The first candidate needs 16 + 4 slots, the second 8 + 5 * 2.
      {{{6, 17}}, config(false), "0[0,8)+0:9 0[8,10)+0:7 0[10,12)+0:7 0[12,14)+0:7 0[14,16)+0:7 0[16,17)+0:7"},
      // Both need 20 slots, and the first stays.
      {{{6, 20}}, config(false), "0[0,16)+0:10 0[16,20)+0:8"},
      // A helper polynomial cannot be cut, so it rules out the second candidate here, and both in the next case.
      {{{6, 17, 10}, {2, 1}}, config(false), "0[0,16)+0:10 1[0,1)+0:8 0[16,17)+0:8 h+0:10"},
      {{{6, 17, 18}}, config(false), "0[0,17)+0:11 h+0:11"},
      // Further runs would be narrower than one column.
      {{{6, 3}}, config(false), "0[0,3)+0:8"},
      // 41 noise cells in the main run, 11 in each further one.
      {{{4, 16}}, config(true), "0[0,14)+2:8 0[14,17)+1:6"},
      // Only its noise makes this table large enough to fold.
      {{{0, 1}}, config(true), "0[0,2)+40:6"},
      // Below one fold round it already counts as filling a leaf: 49 cells, not the 4 that its mask column holds.
      {{{2, 1}}, config(true, 1, 4), "0[0,2)+12:6"},
      // With blocks of two rows, further runs are mostly noise, and still the cut pays: 192 words against 224.
      {{{1, 20, 2}},
       config(true),
       "0[0,12)+20:6 0[12,14)+6:4 0[14,16)+6:4 0[16,18)+6:4 0[18,20)+6:4 0[20,21)+6:4 h+5:4"},
      {{{0, 1}}, config(false), "largest polynomial has 0 variables, below one fold round of 2"},
      {{{63, 4}}, config(false), "largest polynomial has 63 variables at rate 2^-1, past the 64-bit codeword index"},
      {{{4, 4}},
       config(true, ~std::size_t{0}),
       "largest polynomial has 65 variables at rate 2^-1, past the 64-bit codeword index"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(pool_of(c.tables, c.config)), c.layout);
}

TEST(FoldPool, WeighsEachUnitByItsSlotAndLevel) {
  // Table 0 gets a second unit in group 1, and one without a slot.
  ExpansionTable first = expansion_of({6, 20, 10}, false);
  // Group 1 is the slot of column 1, so this unit shares a slot that is already in use and needs a
  // level of its own. The Column target below has no slot and must get weight zero.
  first.unit_targets.push_back({UnitTargetKind::Group, 1});
  first.unit_targets.push_back({UnitTargetKind::Column, 1});
  const ExpansionTable second = expansion_of({3, 2}, false);
  const FoldPool pool = FoldPool::build({{first, 6}, {second, 3}}, config(false)).value();
  ASSERT_EQ(describe(pool), "0[0,16)+0:10 1[0,2)+0:8 0[16,20)+0:8 h+0:10");
  // The widest polynomial is table 1's: 8 padded variables less 3 row variables leave 5 for the
  // slot. The challenge list must have this length even for a table whose own slots need fewer.
  ASSERT_EQ(pool.max_log_width, 5U);

  test::Random random(1);
  const B256 x = random.b256();
  const std::vector<B256> rho = random.vector<B256>(5);
  // The expected weight is a power of x for the level times the equality weight of the slot.
  // Narrower polynomials use only the first slot_vars challenges, so they all share one list.
  const auto weight = [&](std::size_t level, std::size_t slot_vars, std::size_t slot) {
    return pow(x, level) * eq_at_row(std::span(rho).first(slot_vars), slot);
  };
  const UnitWeights units = pool.unit_weights(0, x, rho).value();
  // Levels run through the whole pool in polynomial order: 0 and 1 for the first run, whose slot 1
  // is used twice, then 2 for table 1, 3 for the run [16,20) and 4 for the helpers. The next free
  // power is therefore 5.
  EXPECT_EQ(units.next_power, pow(x, 5));
  ASSERT_EQ(units.weights.size(), 32U);
  EXPECT_EQ(units.weights[1], weight(0, 4, 1));
  // Column 18 lies in the run that starts at 16, so its slot is 18 - 16 = 2 among 4.
  EXPECT_EQ(units.weights[18], weight(3, 2, 2));
  EXPECT_EQ(units.weights[21], weight(4, 4, 1));
  EXPECT_EQ(units.weights[30], weight(1, 4, 1));
  EXPECT_EQ(units.weights[31], B256{});
  EXPECT_EQ(pool.unit_weights(1, x, rho)->weights[1], weight(2, 5, 1));
  EXPECT_EQ(pool.unit_weights(0, x, std::span(rho).first(4)).error().text(),
            "Protocol error (fold_pool): block challenge count does not match the pool");

  // Table 0 has groups 0 to 19, so target 20 belongs to no run and the build must fail.
  first.unit_targets.push_back({UnitTargetKind::Group, 20});
  EXPECT_EQ(FoldPool::build({{first, 6}}, config(false)).error().text(),
            "Protocol error (fold_pool): trace unit outside its table's runs");
}

TEST(SourceSets, PutEveryUnitInItsSlotBehindIndependentNoise) {
  const FoldPool pool = pool_of({{4, 16, 6}}, config(true)).value();
  ASSERT_EQ(describe(pool), "0[0,14)+2:8 0[14,17)+1:6 h+1:7");

  test::Random random(2);
  const std::vector<B128> cells = random.vector<B128>(22 * 16);
  ColumnTrace trace = ColumnTrace::empty(4).value();
  for (std::size_t column = 0; column < 16; ++column) {
    ASSERT_TRUE(trace.push_column(ColumnBuffer::of(ColumnType::B128, std::span(cells).subspan(16 * column, 16))));
  }
  const std::array<const ColumnTrace*, 1> traces{&trace};
  // The helper cells are the last 6 * 16 cells, in the same order as the columns before them, so
  // one index formula serves both in the check below.
  const std::array planes{std::span(cells).last(6 * 16)};
  const std::array<Seed, 3> seeds{derive_labelled_seed({}, "a", 0), derive_labelled_seed({}, "a", 1),
                                  derive_labelled_seed({}, "a", 2)};
  std::vector<ColumnSourceSet> sets = split_trace_pieces(pool, traces, {&seeds[0], 1}).value();
  const std::vector<ColumnSourceSet> further = table_source_sets(pool, planes, {&seeds[1], 1}, seeds[2]).value();
  sets.insert(sets.end(), further.begin(), further.end());
  // The sets must come in plan order: two trace runs, the helper polynomial and two masks.
  ASSERT_EQ(sets.size(), pool.plan.entries.size());

  const auto first_cell = [&](std::size_t shape, std::size_t slot) {
    B128 cell;
    sets[shape].read_b128(slot, 0, {&cell, 1});
    return cell;
  };
  // The units are the 16 columns, a mask, the 6 helpers and their mask.
  for (std::size_t column = 0; column < 22; ++column) {
    // Unit 16 is the mask of the trace columns, so helper units start at 17 and their index is one
    // above their position in cells.
    const PlacedUnit unit = pool.tables[0].units[column < 16 ? column : column + 1].value();
    EXPECT_EQ(first_cell(unit.shape, unit.slot), cells[16 * column]) << column;
  }

  std::set<std::uint64_t> noise;
  for (std::size_t shape = 0; shape < sets.size(); ++shape) {
    EXPECT_TRUE(pool.plan.entries[shape].describes(sets[shape]));
    // A mask polynomial declares no noise blocks but is noise throughout, so at least its first
    // slot is sampled.
    const std::size_t blocks = std::max<std::size_t>(pool.plan.entries[shape].shape.noise_blocks, 1);
    for (std::size_t slot = 0; slot < blocks; ++slot) noise.insert(first_cell(shape, slot).low());
  }
  // With 16 rows per block, the main run's 41 cells need 3 blocks, the further run's 11 need 1 and
  // the helper's 21 need 2; each mask adds 1. The set reaches this size only if no two sampled
  // cells share a low half.
  EXPECT_EQ(noise.size(), 3U + 1 + 2 + 1 + 1);

  EXPECT_EQ(table_source_sets(pool, planes, {&seeds[1], 1}, std::nullopt).error().text(), "Invariant violation: lp15");
}

// No verifier can tell whether noise repeats, or is there at all.
TEST(SourceSets, NoNoiseCellRepeatsAcrossTablesAndTheirPieces) {
  const std::vector<Table> tables{{1, 20, 2}, {1, 18, 2}};
  const FoldPool pool = pool_of(tables, config(true)).value();
  const std::vector<B128> zeros(4, B128::zero());
  std::vector<ColumnTrace> traces;
  for (const PoolTable& table : pool.tables) {
    // Two further runs per table are needed, or a repeat between pieces of one table could not
    // show up.
    ASSERT_GE(table.extra_end - table.extra_first, 2U);
    ColumnTrace& trace = traces.emplace_back(ColumnTrace::empty(1).value());
    for (std::size_t column = 0; column < tables[table.table_index].columns; ++column) {
      ASSERT_TRUE(trace.push_column(ColumnBuffer::of(ColumnType::B128, std::span(zeros).first(2))));
    }
  }
  const auto seed = [](std::uint64_t index) { return derive_labelled_seed({}, "a", index); };
  // Pointers are taken only now, because emplace_back above may move the traces while the vector
  // grows.
  const std::array<const ColumnTrace*, 2> trace_list{traces.data(), &traces[1]};
  const std::array<std::span<const B128>, 2> planes{zeros, zeros};
  std::vector<ColumnSourceSet> sets = split_trace_pieces(pool, trace_list, std::array{seed(0), seed(1)}).value();
  const auto further = table_source_sets(pool, planes, std::array{seed(2), seed(3)}, seed(4)).value();
  sets.insert(sets.end(), further.begin(), further.end());

  // Zero is in the set from the start. All table data is zero too, so a cell where noise is absent
  // fails to insert just as a repeated one does.
  std::set<std::uint64_t> seen{0};
  for (std::size_t shape = 0; shape < sets.size(); ++shape) {
    const FoldPlanEntry& entry = pool.plan.entries.at(shape);
    const bool is_mask = entry.shape.kind == PolynomialKind::Mask;
    // The 8 is the query count of config(). With 4 symbols per leaf the noise prefix is 10 * 4 + 1
    // = 41 words; a mask is read in full.
    std::vector<B128> noise(is_mask ? pow2(entry.padded_vars) : ((8U + 2) << entry.leaf_log) + 1);
    sets[shape].fill_words(0, std::span(noise));
    for (const B128& cell : noise) ASSERT_TRUE(seen.insert(cell.high()).second) << "polynomial " << shape;
  }
}

TEST(SourceSets, TheNoisePrefixMustBeGeneratedAndDistinct) {
  using Generated = ColumnSource::Generated;
  const std::vector<ColumnSource> sources = {{Generated{0}}, {Generated{1}}, {Generated{0}}, {ColumnSource::Zero{}}};
  EXPECT_TRUE(check_mask_prefix(sources, 2));
  // The third source repeats the first. In the next check the prefix reaches the Zero source,
  // which is not generated; in the last one it is longer than the list of 4.
  EXPECT_EQ(check_mask_prefix(sources, 3).error().text(), "Invariant violation: lp21");
  EXPECT_EQ(check_mask_prefix(std::span(sources).last(2), 2).error().text(), "Invariant violation: lp21");
  EXPECT_EQ(check_mask_prefix(sources, 5).error().text(), "Invariant violation: lp20");
}

}  // namespace
}  // namespace zorvek
