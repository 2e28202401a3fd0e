/*
 * Checks the size and security arithmetic of the fold plan and the outer code against fixed
 * figures: padding, layer shapes, noise cells, tree splitting and soundness bits. Most tests pass
 * a configuration and polynomial shapes to FoldPlan::create, then read the plan or hand it to
 * split_depth or estimate_fold_soundness. A refused configuration returns an error whose whole
 * text is compared, so the tables also fix which check reports first. The outer code is tested the
 * same way through OuterCodeParams, without a fold plan.
 */
#include "commit/fold_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit/soundness.h"

namespace zorvek {
namespace {

// The largest count a size_t can hold. Sums and products that start from it must saturate, because
// a wrapped result would be small and could pass a size check.
constexpr std::size_t HUGE_COUNT = ~std::size_t{0};

ProverConfig config(std::size_t queries, std::size_t rho, std::size_t a, std::size_t early_stop, std::size_t bits = 0,
                    bool zero_knowledge = false) {
  return {.num_queries = queries,
          .min_security_bits = bits,
          .zero_knowledge = zero_knowledge,
          .log_inv_rate = rho,
          .fold_arity_log = a,
          .early_stop_vars = early_stop};
}

TEST(FoldPlan, PadsPolynomialsAndSizesLayers) {
  const std::vector<PolynomialShape> shapes = {
      {7, 3}, {7, 2, 0, PolynomialKind::Helper, LaneKind::B128}, {3, 0, 0, PolynomialKind::Trace, LaneKind::B64}};
  // The largest polynomial has 7 + 3 = 10 variables. Folding 2 at a time until at most 3 remain
  // takes four rounds and leaves 2. The first layers have 2^(10 + 1 - 2) = 2^9 leaves, so the
  // third polynomial is padded from 3 variables to 8, which gives one codeword symbol per leaf.
  const FoldPlan plan = FoldPlan::create(config(20, 1, 2, 3), shapes).value();
  EXPECT_EQ(plan.largest_vars, 10U);
  EXPECT_EQ(plan.final_vars, 2U);

  using Row = std::array<std::size_t, 5>;
  std::vector<std::size_t> padded_vars;
  std::vector<Row> layers;
  for (const FoldPlanEntry& entry : plan.entries) padded_vars.push_back(entry.padded_vars);
  for (const FoldLayer& l : plan.layers)
    layers.push_back({l.members.size(), l.round, l.leaf_bytes, l.log_leaves, l.cap_depth});
  EXPECT_EQ(padded_vars, (std::vector<std::size_t>{10, 9, 8}));
  // A leaf of the first layer joins four 4-byte symbols and one 8-byte symbol; the helper has a
  // layer of its own. Round layers hold four 32-byte elements per leaf and lose 2 levels each
  // time. The cap depth of 5 covers 20 queries, but cannot exceed the height of the last tree, 3.
  EXPECT_EQ(
      layers,
      (std::vector<Row>{
          {2, 0, 4 * 4 + 8, 9, 5}, {1, 0, 2 * 16, 9, 5}, {0, 1, 128, 7, 5}, {0, 2, 128, 5, 5}, {0, 3, 128, 3, 3}}));
}

TEST(FoldPlan, WidensTheLaneForLongCodewordsAndForZeroKnowledge) {
  const auto entries = [](const ProverConfig& c, PolynomialShape shape) {
    return FoldPlan::create(c, {{shape}})->entries;
  };
  // At rate 2^-2, 30 variables give a codeword of 2^32 symbols, the most that a 32-bit lane can
  // index. One more variable needs the 64-bit lane.
  EXPECT_EQ(entries(config(8, 2, 2, 3), {30, 0})[0].lane, LaneKind::B32);
  EXPECT_EQ(entries(config(8, 2, 2, 3), {31, 0})[0].lane, LaneKind::B64);

  const auto hidden = entries(config(100, 2, 2, 3, 0, true), {9, 1, 1});
  ASSERT_EQ(hidden.size(), 3U);
  EXPECT_EQ(hidden[0].lane, LaneKind::B128);
  // A noise count is (queries + 2) times the symbols per leaf, plus 1: here 102 * 4 + 1 = 409.
  EXPECT_EQ(hidden[0].noise_cells, 409U);
  EXPECT_EQ(hidden[2].padded_vars, 8U);
  EXPECT_EQ(hidden[2].noise_cells, 0U);
}

TEST(FoldPlan, SplitDepthKeepsSubtreesBelowTheCap) {
  const auto depth = [](std::size_t queries, std::size_t vars) {
    const FoldPlan plan = FoldPlan::create(config(queries, 1, 1, 3), {{{vars, 0}}}).value();
    return split_depth(plan, plan.layers[0]);
  };
  EXPECT_EQ(depth(200, 16), 0U);
  EXPECT_EQ(depth(200, 17), 1U);
  EXPECT_EQ(depth(200, 30), 6U);
  // 22 levels are 6 above the 2^16 leaves at which splitting starts, but the cap for 2^20 queries
  // lies at depth 20, so just 2 levels remain under it.
  EXPECT_EQ(depth(1 << 20, 22), 2U);
}

TEST(FoldPlan, EstimatesOrRefusesAConfiguration) {
  struct Case {
    ProverConfig config;
    PolynomialShape shape;
    std::string outcome;
  };
  // A successful row names the phase with the fewest bits: 1000 queries at rate 2^-1 would give
  // 415, so proximity limits that plan at 233. Index limits are tight too: 61 + 2 = 63 bits pass,
  // 62 + 2 = 64 do not. In the noise rows, 5 blocks of 8 rows hold 40 cells, one short of 41. With
  // HUGE_COUNT queries a wrapping count would come to 5 cells and fit.
  const Case cases[] = {
      {config(148, 2, 3, 6, 100), {20, 0}, "fold queries 100"},
      {config(189, 2, 3, 6, 128), {20, 0}, "fold queries 128"},
      {config(102, 2, 4, 8, 100), {20, 0}, "fold queries (Johnson) 100"},
      {config(100, 1, 4, 3), {20, 0}, "fold queries 41"},
      {config(100, 2, 4, 3), {61, 0}, "fold queries 67"},
      {config(1000, 1, 2, 3), {20, 0}, "fold proximity 233"},
      {config(HUGE_COUNT, 2, 2, HUGE_COUNT), {20, 0}, "fold proximity 232"},
      {config(100, 2, 3, 6, 100),
       {20, 0},
       "Security too low (fold queries (Johnson)): estimated 98 bits, but 100 required"},
      {config(147, 2, 3, 6, 100), {54, 0}, "Security too low (fold queries): estimated 99 bits, but 100 required"},
      {config(8, 1, 0, 0), {20, 0}, "fold_arity_log (0) must lie in 1..=4"},
      {config(8, 1, 5, 0), {0, 0}, "fold_arity_log (5) must lie in 1..=4"},
      {config(8, 1, 4, 2), {0, 0}, "early_stop_vars (2) must be at least fold_arity_log - 1 (4 - 1)"},
      {config(8, 1, 3, 2), {1, 1}, "largest polynomial has 2 variables, below one fold round of 3"},
      {config(8, 2, 3, 2), {60, 2}, "largest polynomial has 62 variables at rate 2^-2, past the 64-bit codeword index"},
      {config(8, 1, 2, 3, 100, true),
       {3, 3, 5},
       "polynomial 0: uniform blocks of 2^3 rows cannot hold its 41 noise cells"},
      {config(HUGE_COUNT, 1, 2, 3, 0, true),
       {3, 3, 5},
       "polynomial 0: uniform blocks of 2^3 rows cannot hold its 18446744073709551615 noise cells"},
  };
  for (const Case& c : cases) {
    const Result<FoldPlan> plan = FoldPlan::create(c.config, {&c.shape, 1});
    if (!plan) {
      EXPECT_EQ(plan.error().text(), c.outcome);
      continue;
    }
    const SoundnessEstimate estimate = estimate_fold_soundness(*plan);
    EXPECT_EQ(std::string(estimate.label) + " " + std::to_string(estimate.bits), c.outcome);
  }
}

// The 32.32 figures are log2(4/3) and log2(8/5).
TEST(Soundness, QueryBitsAreRoundedDown) {
  const auto estimate = [](std::size_t queries, std::size_t rho) {
    return estimate_fold_soundness(FoldPlan::create(config(queries, rho, 2, 3), {{{4, 0}}}).value()).bits;
  };
  // The factors are 32-bit fixed-point fractions, so the shift rounds down: 100 queries give 41
  // bits at rate 2^-1 and 67 at rate 2^-2. Zero queries must give zero bits.
  for (std::size_t queries = 0; queries < 360; ++queries) {
    EXPECT_EQ(estimate(queries, 1), queries * 1782572486 >> 32);
    EXPECT_EQ(estimate(queries, 2), queries * 2912296656 >> 32);
  }
}

TEST(Soundness, APhaseLosesTheBitsOfItsBadChallenges) {
  const BadChallengeCount top = BadChallengeCount{1} << 127;
  // The result is 256 minus the base-2 logarithm of the count, rounded up: 5 bad challenges cost 3
  // bits, as 8 would. Zero counts like one, and top + 1 already costs 128.
  const std::pair<BadChallengeCount, std::uint64_t> cases[] = {{0, 256}, {1, 256},   {2, 255},
                                                               {5, 253}, {top, 129}, {top + 1, 128}};
  for (const auto& [count, bits] : cases) EXPECT_EQ(phase_security_bits(count), bits);
  EXPECT_TRUE(check_phase_security({.min_security_bits = 253}, "bus draw", 8));
  EXPECT_EQ(check_phase_security({.min_security_bits = 253}, "bus draw", 9).error().text(),
            "Security too low (bus draw): estimated 252 bits, but 253 required");
}

TEST(OuterCodeParams, SizesOrRefusesTheCode) {
  struct Case {
    std::size_t queries, min_bits, masked, wires;
    std::string outcome;  // data slots, pad rows, filler rows, code length, query bits, size bits
  };
  // The message length is a power of two that holds the queries, one more symbol and the data
  // slots: 128 = 121 + 1 + 6, and the code is 16 times as long. The row with 2^20 - 2 queries just
  // fits; one query more needs 1048577 symbols. Where both masked scalars and queries are zero,
  // the scalars are reported first.
  const Case cases[] = {
      {121, 100, 100, 0, "6 17 1 2048 100 245"},
      {121, 100, 12, 64, "6 2 11 2048 100 245"},
      {121, 100, 12, 65, "134 1 1 4096 100 244"},
      {155, 128, 12, 255, "100 1 3 4096 128 244"},
      {pow2(20) - 2, 0, 1, 0, "1 1 1 16777216 256 232"},
      {pow2(20) - 1, 0, 1, 0, "outer code length 1048577 needs a domain above the 2^24 cap"},
      {HUGE_COUNT, 0, 1, 0, "outer code length 18446744073709551615 needs a domain above the 2^24 cap"},
      {64, 100, 1, 0, "Security too low (outer): estimated 53 bits, but 100 required"},
      {0, 0, 0, 0, "outer statement masks no scalars"},
      {0, 0, 1, 0, "outer_queries cannot be zero"},
  };
  for (const Case& c : cases) {
    const auto params =
        OuterCodeParams::create({.min_security_bits = c.min_bits, .outer_queries = c.queries}, c.masked, c.wires);
    if (!params) {
      EXPECT_EQ(params.error().text(), c.outcome);
      continue;
    }
    const OuterRowShape shape = params->from_message_length(c.masked, c.wires).value();
    std::string figures = std::to_string(shape.data_slots);
    for (const std::size_t figure : {shape.pad_rows, shape.filler_rows, shape.code_len,
                                     outer_query_security_bits(*params), size_security_bits(*params)}) {
      figures += " " + std::to_string(figure);
    }
    EXPECT_EQ(figures, c.outcome);
  }
}

}  // namespace
}  // namespace zorvek
