/*
 * Checks the Keccak chiplet's constraints, and its kernel against a generic evaluation of the same
 * constraints. The kernel is tried on single pairs of rows, in the transforms of the first rounds
 * and in the skip round. The first two are compared by helpers that return an empty text when
 * nothing differs; for the skip round, `skip_value` works out the expected values from the lowered
 * terms.
 */
#include "support/chiplets/keccak.h"

#include <gtest/gtest.h>

#include "base/check.h"
#include "chiplets/keccak/chiplet.h"
#include "chiplets/keccak/layout.h"
#include "skip/skip_round_evaluator.h"
#include "skip/skip_weights.h"
#include "support/chiplets/chiplet_checks.h"

namespace zorvek::test {
namespace {

// With k = 6 a block is 2^6 = 64 rows, so the 256 rows used below make blocks 0 to 3.
constexpr SkipPlan KECCAK_SKIP{.k = 6, .m = 4, .lane = SkipLane::B8};

ChipletDef definition(std::size_t num_rows = 32, std::size_t blocks = 1) {
  return keccak_chiplet_definition(num_rows, blocks).value();
}

TEST(Keccak, AFlippedBitBreaksItsOwnRoot) {
  const ChipletDef chiplet = definition(64, 2);
  TableWitness witness = keccak_witness(random_keccak_states(2));
  EXPECT_EQ(first_violation(chiplet, witness), "");
  // Column 13 is the lane x = 3, y = 2, as lanes are stored by x + 5 * y.
  const std::size_t lane = 3 + 5 * 2;
  witness.set_tower(lane, 49, witness.tower(lane, 49).words[0] ^ pow2(17));
  // Roots are ordered by x, then y, then bit, unlike the columns: 960 + 128 + 17 = 1105. The
  // constraints of a row tie it to the next one, so the change in row 49 first shows in row 48.
  EXPECT_EQ(first_violation(chiplet, witness), "root " + std::to_string(320 * 3 + 64 * 2 + 17) + ", row 48");
}

TEST(Keccak, BlocksMustFitTheTable) {
  // A bad height comes back as an error, while too many blocks for a valid height throw.
  EXPECT_FALSE(keccak_chiplet_definition(25, 1).has_value());
  EXPECT_THROW((void)keccak_chiplet_definition(32, 2), CheckFailure);
}

TEST(Keccak, KernelIsResolvedAndEqualsTheTree) {
  // Once inlined, the chiplet's roots belong to the main table, and the kernel must still be found
  // there and cover one root per state bit.
  const TableDef inlined = inline_statement(definition(), keccak_witness(random_keccak_states(1))).program.main;
  for (const TableDef& table : {definition(), inlined}) {
    EXPECT_EQ(roots_in_kernels(table, 32), KECCAK_STATE_BITS) << table.name;
    EXPECT_EQ(evaluate_difference(table, 32), "") << table.name;
  }
}

TEST(Keccak, TransformEqualsTheTree) {
  const ChipletDef chiplet = definition();
  EXPECT_EQ(transform_difference(chiplet, 8, 0), "");
  EXPECT_EQ(transform_difference(chiplet, 8, 1), "");
  // The transform serves rounds 0 and 1, and the kernel declines from round 2.
  EXPECT_FALSE(kernel_matches(chiplet, 8, 2));
}

TEST(HeavyKeccak, TransformEqualsTheTreeOverSeveralBlocks) {
  EXPECT_EQ(transform_difference(definition(), 256, 0), "");
  EXPECT_EQ(transform_difference(definition(), 512, 1), "");
}

// The terms at a point x of the skip variable, with each source replaced by its interpolant over the block's rows.
B256 skip_value(const LoweredConstraints& lowered, const SkipDomain& domain, std::size_t block, const B256& x) {
  const std::vector<B256> weights = skip_lagrange_weights(domain, x);
  std::vector<B256> values{B256::one()};  // in place of the equality indicator
  // Starts at source 1, as place 0 is already filled, so that indices in `values` match those of
  // the sources. A linear source reads entries pushed before it, so the order must be kept.
  for (const LoweredSource& source : std::span(lowered.sources).subspan(1)) {
    const auto* poly = std::get_if<PolyVariant>(&source);
    values.push_back(poly != nullptr ? poly->weighted_block_sum(weights, block)
                                     : linear_value(std::get<LinearSource>(source), values));
  }
  return composite_value(lowered.terms, values);
}

TEST(Keccak, SkipEvaluatorEqualsTheInterpolatedTerms) {
  Random random;
  const ChipletDef chiplet = definition();
  TableWitness witness = random_witness(chiplet, 256, random);
  // Clears the flag in rows 64 to 127, which are the whole of block 1.
  std::ranges::fill(witness.bytes(KeccakWitnessColumns::ROUND_ACTIVE).subspan(64, 64), 0);
  const LoweredTable table(chiplet, witness, random);
  const SkipRoundEvaluator& evaluator = *table.kernels.at(0)->skip_evaluator();
  ASSERT_TRUE(evaluator.matches(table.lowered.sources, KECCAK_SKIP));

  const SkipDomain domain = SkipDomain::create(KECCAK_SKIP).value();
  const std::unique_ptr<SkipBlockEvaluator> state = evaluator.prepare(table.lowered.sources, domain);
  const SkipValueRegion region = skip_value_region(KECCAK_SKIP, 3);
  // One state serves all three blocks, out of order, so anything left over from an earlier block
  // would show.
  for (const std::size_t block : {3, 1, 0}) {  // the last, which wraps; the one without an active row; the first
    // The buffer starts with random values to show that `evaluate` adds to it: in characteristic
    // 2, out + before is what was added.
    const std::vector<B256> before = random.vector<B256>(skip_value_buffer_len(KECCAK_SKIP));
    std::vector<B256> out = before;
    state->evaluate(block, out);
    for (const std::size_t i : {0, 37, 63, 64, 90, 127}) {
      // Value i of the region belongs to point 64 + i of the domain.
      EXPECT_EQ(out[region.start + i] + before[region.start + i],
                skip_value(table.lowered, domain, block, domain.points()[64 + i]))
          << "block " << block << ", point " << 64 + i;
    }
    // Puts the old values back in the region, so the comparison of the whole buffer fails if
    // anything outside it was written.
    std::copy_n(&before[region.start], region.size, &out[region.start]);
    EXPECT_EQ(out, before) << "outside its region, block " << block;
  }
}

TEST(Keccak, SkipEvaluatorDeclinesOtherPlansAndStorage) {
  Random random;
  const ChipletDef chiplet = definition();
  const TableWitness witness = random_witness(chiplet, 64, random);
  const LoweredTable table(chiplet, witness, random);
  const SkipRoundEvaluator& evaluator = *table.kernels.at(0)->skip_evaluator();
  // Each plan differs from `KECCAK_SKIP` in one field, so each field is shown to matter.
  for (const SkipPlan& plan :
       {SkipPlan{.k = 6, .m = 4, .lane = SkipLane::B16}, SkipPlan{.k = 5, .m = 4, .lane = SkipLane::B8},
        SkipPlan{.k = 6, .m = 3, .lane = SkipLane::B8}}) {
    EXPECT_FALSE(evaluator.matches(table.lowered.sources, plan)) << plan.k << " " << plan.m;
  }

  // Swaps one source in a copy of the list and leaves the others as they were, so a refusal is due
  // to that source.
  const auto matches_with = [&](std::size_t column, bool next_row, const PolyVariant& source) {
    std::vector<LoweredSource> sources = table.lowered.sources;
    sources[table.lowered.leaf_index.find(column, next_row).value()] = source;
    return evaluator.matches(sources, KECCAK_SKIP);
  };
  const ColumnBuffer round_word = witness.view(KeccakWitnessColumns::ROUND_WORD);
  // Four kinds of unsuitable source: a bit of another word, the entry of `table.columns` where the
  // next row is read, a whole column in place of one bit, and a row indicator in place of a stored
  // flag.
  EXPECT_FALSE(matches_with(0, false, PolyVariant::WordBit{round_word, 0}));
  EXPECT_FALSE(matches_with(70, true, table.columns[70]));
  EXPECT_FALSE(matches_with(KeccakColumns::ROUND_BITS + 5, false, PolyVariant::Column{round_word}));
  EXPECT_FALSE(matches_with(KeccakColumns::ROUND_ACTIVE, false, PolyVariant::row_indicator(0, 6)));
}

}  // namespace
}  // namespace zorvek::test
