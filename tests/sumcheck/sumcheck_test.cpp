/*
 * Runs the optimized prover beside a direct one that folds dense tables, and expects equal proofs,
 * equal use of the pad and equal transcripts afterwards. Random tables supply the constraints, in
 * shapes with and without a skip round. Further tests cover worker threads, false witnesses,
 * errors and cancellation. A fake kernel takes over ranges of terms to show that neither of its
 * two paths changes a value, and that bad ranges are rejected.
 */
#include "sumcheck/sumcheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

#include "base/check.h"
#include "platform/worker_pool.h"
#include "random_zerocheck.h"
#include "skip/skip_domain.h"
#include "sumcheck/lowering.h"
#include "sumcheck/masking.h"
#include "sumcheck/sumcheck_state.h"

namespace zorvek {
namespace {

using test::RandomZerocheck;

// The protocol from its definition, over dense tables. `pad` is empty or holds all the entries needed.
SumcheckProof textbook_sumcheck(const SumcheckInput& input, Transcript& transcript, std::span<const B256> pad) {
  const bool masked = !pad.empty();
  test::DenseSources dense(input.lowered.sources, input.lowered.num_vars);
  SumcheckProof proof;
  // The claim affects the output only when masked: it then fixes the first value of each round
  // and, at the end, the final value.
  B256 claim = input.masked_claim;
  // Plays one round. The first `block` nodes stand for the rows folded together, and the value at
  // a node x is the sum over the table folded with the Lagrange weights of x. More nodes than
  // `block` are needed because products of sources have a higher degree than the sources.
  const auto round = [&](const char* label, const char* challenge_label, std::span<const B256> nodes,
                         std::size_t block) {
    std::vector<B256> values;
    for (const B256& x : nodes) {
      values.push_back(dense.folded_sum(input.lowered.terms, lagrange_weights(nodes.first(block), x)));
    }
    if (masked) {
      // The first value takes no pad entry. It is set so that the block's values still add up to
      // the claim, which must happen after the others are masked. Addition is also subtraction in
      // this field, so with a block of two it is claim + values[1].
      for (std::size_t i = 1; i < values.size(); ++i) values[i] += pad[i - 1];
      pad = pad.subspan(values.size() - 1);
      values[0] = std::accumulate(values.data() + 1, values.data() + block, claim);
    }
    // The transcript takes every value, while the proof leaves out the first, which follows from
    // the claim and the rest.
    transcript.absorb_elements(label, std::span<const B256>(values));
    const B256 r = proof.point.emplace_back(transcript.challenge_element(challenge_label));
    claim = interpolate(nodes, values, r);
    // The fold must use the challenge drawn after the values were absorbed, and the same block, so
    // that the next round sums the table at that point.
    dense.fold(lagrange_weights(nodes.first(block), r));
    return to_tower(std::span<const B256>(values).subspan(1));
  };

  if (input.plan.skips()) {
    const SkipDomain domain = SkipDomain::create(input.plan).value();
    proof.skip_values = round("skip_poly", "skip_r", domain.points(), input.plan.block_size());
  }
  // A table of one row has no rounds, and neither has one whose variables were all bound by the
  // skip. Otherwise each round has m + 1 nodes and sends m values.
  while (dense.row_count() > 1) {
    proof.round_polys.push_back(round("round_poly", "challenge_r", round_points(input.m + 1), 2));
  }
  proof.claim_values.assign(dense.rows[0].begin(), dense.rows[0].end());
  // Pad entries move the claim away from what the sources give, so a masked proof ends with the
  // claim itself.
  proof.final_value = to_tower(masked ? claim : composite_value(input.lowered.terms, dense.rows[0]));
  transcript.absorb_element("final_val", proof.final_value);
  return proof;
}

void expect_same_proof(const SumcheckProof& actual, const SumcheckProof& expected) {
  EXPECT_TRUE(actual.skip_values == expected.skip_values);
  // The loop indexes both lists, so a difference in length has to stop here. ASSERT_EQ leaves only
  // this helper, not the calling test.
  ASSERT_EQ(actual.round_polys.size(), expected.round_polys.size());
  for (std::size_t round = 0; round < actual.round_polys.size(); ++round) {
    ASSERT_TRUE(actual.round_polys[round] == expected.round_polys[round]) << "round " << round;
  }
  EXPECT_TRUE(actual.point == expected.point);
  EXPECT_TRUE(actual.claim_values == expected.claim_values);
  EXPECT_EQ(actual.final_value, expected.final_value);
}

// `entries` must hold exactly what the proof consumes, since the position of the pad is checked at
// the end. Empty entries mean a null pad. Equal challenges afterwards show that both transcripts
// absorbed the same data.
void expect_textbook_proof(const SumcheckInput& input, std::span<const B256> entries = {}) {
  Transcript transcript("test");
  Transcript twin = transcript;
  OneTimePad pad(SecretVector<B256>(entries.begin(), entries.end()));
  expect_same_proof(prove_sumcheck(input, transcript, entries.empty() ? nullptr : &pad).value(),
                    textbook_sumcheck(input, twin, entries));
  EXPECT_EQ(pad.position(), entries.size());
  EXPECT_EQ(transcript.challenge("after"), twin.challenge("after"));
}

SkipPlan skip_of(std::size_t k, std::size_t m) { return k == 0 ? SkipPlan{} : SkipPlan{k, m, SkipLane::B16}; }

struct Shape {
  std::size_t num_vars;
  std::size_t degree;  // the most factors of a term
  // The degree bound given to the prover. It may exceed `degree`: {3, 2, 7, 0} sends seven values
  // a round for terms of at most two factors.
  std::size_t m;
  // Variables bound by the skip round, or zero for no such round.
  std::size_t k;
};

class SumcheckShapes : public testing::TestWithParam<Shape> {};

TEST_P(SumcheckShapes, EqualsTheTextbookProtocolWithAndWithoutAPad) {
  const auto [num_vars, degree, m, k] = GetParam();
  test::Random random(100 * num_vars + m);
  const RandomZerocheck table(random.vector<B256>(num_vars), degree, random);
  const SumcheckInput input{.lowered = table.lowered, .m = m, .plan = skip_of(k, m), .masked_claim = random.b256()};
  expect_textbook_proof(input);
  // The skip round uses one entry fewer than its m * 2^k nodes, and each later round m. Shape {7,
  // 5, 5, 4} needs 79 + 5 * 3 = 94. With no variables the count is zero, so this call also runs
  // without a pad.
  expect_textbook_proof(input, random.vector<B256>((k == 0 ? 0 : (m << k) - 1) + m * (num_vars - k)));
}

INSTANTIATE_TEST_SUITE_P(Sumcheck, SumcheckShapes,
                         testing::Values(Shape{0, 3, 3, 0}, Shape{1, 1, 1, 0}, Shape{1, 4, 4, 0}, Shape{2, 2, 2, 0},
                                         Shape{3, 1, 1, 0}, Shape{4, 3, 3, 0}, Shape{8, 4, 4, 0}, Shape{5, 5, 5, 0},
                                         Shape{3, 6, 6, 0}, Shape{3, 8, 8, 0}, Shape{3, 9, 9, 0}, Shape{3, 15, 15, 0},
                                         Shape{3, 2, 7, 0}, Shape{4, 3, 3, 4}, Shape{6, 1, 1, 4}, Shape{7, 2, 3, 4},
                                         Shape{7, 5, 5, 4}, Shape{7, 2, 2, 6}, Shape{7, 2, 2, 7}));

TEST(Sumcheck, ZeroAndOneAsCoordinatesOfTheZerocheckPointNeedNoInverse) {
  test::Random random(1);
  // At a coordinate of zero or one, one of the two equality weights r and 1 + r is zero and cannot
  // be divided by.
  const std::vector<B256> point{random.b256(), B256::one(), B256::zero(), B256::one()};
  const RandomZerocheck table(point, 6, random);
  expect_textbook_proof({.lowered = table.lowered, .m = 6});
}

TEST(Sumcheck, AFalseWitnessEndsInAClaimThatTheSourcesContradict) {
  test::Random random(2);
  RandomZerocheck table(random.vector<B256>(4), 3, random);
  table.lowered.terms[0].coefficient += B256::one();
  SumcheckState state(table.lowered, 3);
  B256 claim = B256::zero();
  for (const B256& r : random.vector<B256>(4)) {
    // If every value were summed in full from the sources, the last claim would match them
    // whatever the first one was. The mismatch below depends on a round taking something for
    // granted. Interpolation and bind must use the same r.
    claim = interpolate_round_poly(state.round_values(claim), r);
    state.bind(r);
  }
  EXPECT_NE(claim, composite_value(table.lowered.terms, state.claim_values()));
}

TEST(Sumcheck, ManyWorkersGiveTheProofOfOne) {
  test::Random random(3);
  const RandomZerocheck table(random.vector<B256>(14), 2, random);
  for (const std::size_t k : {0, 4}) {
    const auto prove = [&] {
      Transcript transcript("test");
      return prove_sumcheck({.lowered = table.lowered, .m = 2, .plan = skip_of(k, 2)}, transcript, nullptr).value();
    };
    // Field addition is exact, so dividing the 2^14 rows among workers must not alter a single
    // value.
    expect_same_proof(WorkerPool(3).run(prove), prove());
  }
}

// As when a word is expanded twice, or a host passes one buffer for two columns.
TEST(Sumcheck, TwoColumnsMayBeTheSameBitsOfOneWord) {
  test::Random random(8);
  test::RandomSources make(7, random);
  const ColumnBuffer words = make.cells(ColumnType::B64);
  std::vector<PolyVariant> columns;
  for (std::size_t column = 0; column < 128; ++column) columns.emplace_back(PolyVariant::WordBit{words, column % 64});
  ConstraintAst ast;
  for (std::size_t bit = 0; bit < 64; ++bit) {
    // Columns `bit` and 64 + `bit` read the same bit x, so the constraint is x x + x, which is
    // zero for both bit values. Two factors and the equality indicator make m = 3.
    ast.add_root(ast.add(ast.mul(ast.cell(bit), ast.cell(64 + bit)), ast.cell(bit)));
  }
  const auto lowered = lower_table_constraints(ast, columns, random.vector<B256>(7), random.b256()).value();
  for (const std::size_t k : {0, 4}) expect_textbook_proof({.lowered = lowered, .m = 3, .plan = skip_of(k, 3)});
}

TEST(Sumcheck, Failures) {
  test::Random random(4);
  RandomZerocheck table(random.vector<B256>(4), 2, random);
  const auto failure = [&](std::size_t k, std::size_t pad_size, CancelFlag cancel = {}) {
    Transcript transcript("test");
    OneTimePad pad(SecretVector<B256>(pad_size, B256::one()));
    return prove_sumcheck({.lowered = table.lowered, .m = 2, .plan = skip_of(k, 2)}, transcript, &pad, cancel).error();
  };
  // Each pad is one entry short: four rounds of two values need 8, and a skip over four variables
  // needs 2 * 16 - 1 = 31. The later cases have 100 entries, so the pad cannot be what fails.
  EXPECT_EQ(failure(0, 7).text(), "Protocol error (outer): one-time pad exhausted");
  EXPECT_EQ(failure(4, 30).text(), "Protocol error (outer): one-time pad exhausted");
  EXPECT_EQ(failure(5, 100).text(), "Protocol error (sumcheck): sm04");
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(is_cancellation(failure(0, 100, CancelFlag(&requested))));
  EXPECT_TRUE(is_cancellation(failure(4, 100, CancelFlag(&requested))));
  // This changes the table that `failure` captures by reference, so it has to come last.
  table.lowered.terms.push_back({B256::one(), std::vector<SourceIndex>(16, 1)});
  EXPECT_EQ(failure(0, 100).text(), "Protocol error (sumcheck): sumcheck degree exceeds the interpolation stack bound");
}

TEST(Masking, EachValueTakesTheNextPadEntry) {
  test::Random random(5);
  const std::vector<B256> p = random.vector<B256>(3);
  const std::vector<B256> v = random.vector<B256>(2);
  OneTimePad pad(SecretVector<B256>(p.begin(), p.end()));
  EXPECT_EQ(mask_values(v, nullptr).value(), v);
  EXPECT_EQ(mask_values(v, &pad).value(), (std::vector{v[0] + p[0], v[1] + p[1]}));
  // Two of the three entries are already spent, and the one left cannot mask two values.
  EXPECT_FALSE(mask_values(v, &pad).has_value());
}

// Stands for a range of terms, and serves the first `transformed_rounds` rounds through `transform`.
class FakeKernel final : public InlineKernel {
 public:
  FakeKernel(const LoweredConstraints& lowered, TermRange range, std::size_t transformed_rounds)
      : range_(range), transformed_rounds_(transformed_rounds) {
    for (std::size_t t = range.first; t < std::min(range.end, lowered.terms.size()); ++t) {
      // The equality indicator is left out here; `transform` brings its weight back through the
      // pair weights.
      const auto factors = lowered.terms[t].inner_factors();
      terms_.push_back({lowered.terms[t].coefficient, {factors.begin(), factors.end()}});
      columns_.insert(columns_.end(), factors.begin(), factors.end());  // unsorted, and with repeats
    }
  }

  void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                KernelScratch& scratch) const override {
    ++evaluations;
    evaluate_kernel_rows(pair, first_point, sums, scratch, [&](std::span<const B256> cells) {
      std::vector<B256> values(pair.size(), B256::zero());
      // Cells come in the order of the scratch positions, so they are put back under their source
      // indices before the terms read them. Repeated columns just write the same value again.
      for (const SourceIndex source : columns_) values[source] = cells[scratch.position(source)];
      return composite_value(terms_, values);
    });
  }

  [[nodiscard]] TermRange range() const override { return range_; }
  [[nodiscard]] std::span<const SourceIndex> columns() const override { return columns_; }

  [[nodiscard]] bool matches(const RoundSources& sources) const override {
    return sources.bound_variables() < transformed_rounds_;
  }

  void transform(const KernelRound& round, std::span<B256> sums) const override {
    const SourceSelection selection = round.sources.select(columns_);
    std::vector<RowPair> pair(round.sources.size());
    for (std::size_t p = 0; p < round.pair_weights.size(); ++p) {
      round.sources.read_pairs(selection, p, 1, pair);
      for (std::size_t j = round.first_point; j < sums.size(); ++j) {
        std::vector<B256> values(pair.size());
        for (std::size_t s = 0; s < pair.size(); ++s) {
          // Interpolates a line in which the plus sign also serves as minus: x = 0 gives even and
          // x = 1 gives even + even + odd = odd.
          values[s] = pair[s].even + round_points()[j] * (pair[s].even + pair[s].odd);
        }
        sums[j] += round.pair_weights[p] * composite_value(terms_, values);
      }
    }
  }

  // Counts calls of the const `evaluate`; atomic, so that calls from several threads are all
  // counted.
  mutable std::atomic<std::size_t> evaluations = 0;

 private:
  TermRange range_;
  std::size_t transformed_rounds_;
  std::vector<ProductTerm> terms_;
  std::vector<SourceIndex> columns_;
};

TEST(InlineKernels, ChangeNoValueByEvaluateOrByTransform) {
  test::Random random(6);
  const RandomZerocheck table(random.vector<B256>(5), 6, random);
  const auto& constraints = table.lowered.constraints;
  // With m = 6 the constraints have degrees 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, so this range covers
  // degrees 5, 4 and 4, and the next one 2 and 1.
  const TermRange high_degree{constraints[1].first_term, constraints[3].end_term};
  const TermRange low_degree{constraints[7].first_term, constraints[8].end_term};
  // Five variables give 16 + 8 + 4 + 2 + 1 = 31 pairs. Two transformed rounds leave 4 + 2 + 1 = 7.
  // After a skip of four variables one pair remains, and with four variables already bound
  // `matches` refuses it, so it is evaluated.
  const std::array<std::size_t, 3> cases[] = {{0, 0, 31}, {2, 0, 7}, {5, 0, 0}, {2, 4, 1}};
  for (const auto& [transformed_rounds, k, evaluated_pairs] : cases) {
    InlineKernels kernels;
    kernels.push_back(std::make_unique<FakeKernel>(table.lowered, low_degree, transformed_rounds));
    kernels.push_back(std::make_unique<FakeKernel>(table.lowered, high_degree, 1));
    // An empty range has no terms and must add nothing. The kernels are also listed out of term
    // order.
    kernels.push_back(std::make_unique<FakeKernel>(table.lowered, TermRange{3, 3}, 0));
    expect_textbook_proof({.lowered = table.lowered, .m = 6, .plan = skip_of(k, 6), .kernels = kernels});
    EXPECT_EQ(static_cast<const FakeKernel&>(*kernels[0]).evaluations, evaluated_pairs);
  }
}

TEST(InlineKernels, RangesMustBeDisjointAndAmongTheConstraints) {
  test::Random random(7);
  const RandomZerocheck table(random.vector<B256>(1), 2, random);
  // With m = 2 there are two constraints of five terms, so terms 0 to 9 belong to constraints. The
  // first range shares term 2 with {0, 3}, and the second reaches term 10.
  const std::pair<TermRange, const char*> cases[] = {{{2, 4}, "sc07 2"}, {{9, 12}, "sc06: idx=10, len=10"}};
  for (const auto& [range, message] : cases) {
    InlineKernels kernels;
    kernels.push_back(std::make_unique<FakeKernel>(table.lowered, TermRange{0, 3}, 0));
    kernels.push_back(std::make_unique<FakeKernel>(table.lowered, range, 0));
    try {
      const SumcheckState state(table.lowered, 2, kernels);
      ADD_FAILURE() << message;
    } catch (const CheckFailure& failure) {
      EXPECT_STREQ(failure.what(), message);
    }
  }
}

}  // namespace
}  // namespace zorvek
