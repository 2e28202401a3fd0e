// The skip round against its definition, on random tables whose constraints are made to vanish on the rows.
#include "skip/skip_round.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <ostream>

#include "field/sequences.h"
#include "platform/worker_pool.h"
#include "poly/interpolation.h"
#include "skip/lagrange.h"
#include "skip/work_plan.h"
#include "support/random.h"

namespace zorvek {

// Must stand in SkipPlan's own namespace, outside the unnamed one: GoogleTest finds PrintTo by
// argument-dependent lookup when it prints a test's parameter.
void PrintTo(const SkipPlan& plan, std::ostream* out) { *out << "k" << plan.k << "_m" << plan.m; }

namespace {

using Pool = std::vector<SourceIndex>;

// Builds a LoweredConstraints together with the storage its sources point into and the plain value
// of every source on every row, from which the expected results are computed. Sources are added
// first; constraints then draw factors from the returned pools, and add_vanishing_terms closes
// each group of terms with a column that makes it vanish.
class RandomTable {
 public:
  explicit RandomTable(std::size_t num_vars) : random_(num_vars), lowered_(random_.vector<B256>(num_vars)) {}

  const LoweredConstraints& lowered() const { return lowered_; }
  std::size_t rows() const { return pow2(lowered_.num_vars); }

  // The value of every source on every row.
  const std::vector<std::vector<B256>>& values() {
    // Picks up after the last call, as sources are only appended. Ascending order matters: a
    // LinearSource reads the finished columns of its children, which were registered before it.
    for (std::size_t s = values_.size(); s < lowered_.sources.size(); ++s) {
      std::vector<B256> column(rows(), B256::zero());
      for (std::size_t row = 0; row < rows(); ++row) {
        if (const auto* linear = std::get_if<LinearSource>(&lowered_.sources[s])) {
          for (std::size_t i = 0; i < linear->indices.size(); ++i) {
            column[row] += linear->coefficients[i] * values_[linear->indices[i]][row];
          }
        } else {
          column[row] = std::get<PolyVariant>(lowered_.sources[s]).value_at(row);
        }
      }
      values_.push_back(std::move(column));
    }
    return values_;
  }

  // Sources of every kind whose values lie in the field of `bits` bits.
  Pool add_sources(std::size_t bits) {
    Pool pool;
    for (const ColumnType type : COLUMN_TYPES) {
      const ColumnBuffer cells = store(type, random_.bytes(rows() * element_size(type)));
      for (const bool next_row : {false, true}) {
        if (column_type_bits(type) <= bits) pool.push_back(add(PolyVariant::Column{cells, next_row}));
        if (type == ColumnType::Bit || type == ColumnType::B128) continue;
        // A single bit of a word is 0 or 1, which lies in every field, so these are added whatever
        // `bits` is.
        pool.push_back(add(PolyVariant::WordBit{cells, column_type_bits(type) - 1, next_row}));
        pool.push_back(add(PolyVariant::WordBit{cells, random_.below(column_type_bits(type)), next_row}));
      }
      if (bits == 256) pool.push_back(add(PolyVariant::Cyclic{cells, 3}));
    }
    // Below 256 bits the scale has to be one, since a random B256 would take the values out of the
    // small field.
    pool.push_back(add(PolyVariant::LastRowTerm{lowered_.num_vars, bits == 256 ? random_.b256() : B256::one()}));
    pool.push_back(add(PolyVariant::row_indicator(random_.below(rows()), lowered_.num_vars)));
    if (bits == 256) {
      const std::span<const B256> column = wide_columns_.emplace_back(random_.vector<B256>(rows()));
      for (const bool next_row : {false, true}) pool.push_back(add(PolyVariant::B256Column{column, next_row}));
      pool.push_back(add(PolyVariant::EqIndicator{random_.b256(), random_.vector<B256>(lowered_.num_vars)}));
    }
    for (std::size_t children = 0; children < 8; ++children) {  // later sums may include earlier ones
      LinearSource sum{.indices = pick(pool, children)};
      for (std::size_t i = 0; i < children; ++i) sum.coefficients.push_back(i == 0 ? B256::one() : scalar(bits));
      pool.push_back(lowered_.add_linear(std::move(sum)));
    }
    return pool;
  }

  // Terms of every degree up to `degree`, and a new column that cancels them on the rows. All lies in `bits` bits.
  void add_vanishing_terms(std::span<const SourceIndex> pool, std::size_t degree, std::size_t bits,
                           const B256& weight) {
    std::vector<ProductTerm> terms;
    for (std::size_t count = 0; count <= degree; ++count) {
      terms.push_back({count == degree ? B256::one() : scalar(bits), pick(pool, count)});
    }
    // Brings the cache up to date, for the pool may name sources added since the last call and
    // values_ is indexed directly below.
    values();
    std::vector<B256> sums(rows(), B256::zero());
    for (const ProductTerm& term : terms) {
      for (std::size_t row = 0; row < rows(); ++row) {
        B256 product = term.coefficient;
        for (const SourceIndex factor : term.factors) product *= values_[factor][row];
        sums[row] += product;
      }
    }
    // In characteristic 2 a sum added to itself is zero, so the sum of the terms serves as the
    // cancelling column. With terms 1, a and ab on a row where a = b = 1, the sum is 1, the column
    // holds 1 and the total is 0.
    terms.push_back({B256::one(), {add_column(std::move(sums), bits)}});
    for (ProductTerm& term : terms) {
      // EQ_SOURCE is one factor more, so a constraint of degree d makes terms of up to d + 1
      // factors, and d may be at most m - 1.
      term.factors.push_back(EQ_SOURCE);
      lowered_.terms.push_back({term.coefficient * weight, term.factors});
    }
  }

  // With `weighted` clear, the constraint's recorded weight is zero and says nothing about its coefficients.
  void add_constraint(std::span<const SourceIndex> pool, std::size_t degree, std::size_t bits, bool weighted = true) {
    const B256 weight = random_.b256();
    const std::size_t first = lowered_.terms.size();
    add_vanishing_terms(pool, degree, bits, weight);
    lowered_.constraints.push_back({weighted ? weight : B256::zero(), first, lowered_.terms.size()});
  }

  // The last constraint again, under a new weight.
  void repeat_constraint() {
    // The copy's range starts at last.end_term, so the last constraint must still end the term
    // list: a plain term added in between would be counted into the new range. Scaling keeps the
    // constraint zero on the rows.
    const ConstraintRange last = lowered_.constraints.back();
    const B256 scale = random_.b256();
    for (std::size_t t = last.first_term; t < last.end_term; ++t) {
      lowered_.terms.push_back({lowered_.terms[t].coefficient * scale, lowered_.terms[t].factors});
    }
    lowered_.constraints.push_back({last.weight * scale, last.end_term, lowered_.terms.size()});
  }

  // Belongs to no constraint, gets no EQ_SOURCE and need not vanish, so it may have up to m
  // factors.
  void add_plain_term(std::vector<SourceIndex> factors) {
    lowered_.terms.push_back({random_.b256(), std::move(factors)});
  }

  SourceIndex add(PolyVariant source) { return lowered_.register_source(std::move(source)); }

  Pool pick(std::span<const SourceIndex> pool, std::size_t count) {
    Pool picked(count);
    for (SourceIndex& source : picked) source = pool[random_.below(pool.size())];
    return picked;
  }

 private:
  // The first `bits` units of the tower basis span the subfield of that size; a random subset of
  // them is summed and then converted to a B256.
  B256 scalar(std::size_t bits) {
    TowerB256 value{};
    for (std::size_t i = 0; i < bits; ++i) value += random_.next<bool>() ? TowerB256::unit(i) : TowerB256::zero();
    return from_tower(value);
  }

  // At an odd address, as a host's may be.
  ColumnBuffer store(ColumnType type, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), 0);
    return {type, cells_.emplace_back(std::move(bytes)).data() + 1, rows()};
  }

  SourceIndex add_column(std::vector<B256> column, std::size_t bits) {
    if (bits == 256) return add(PolyVariant::B256Column{wide_columns_.emplace_back(std::move(column))});
    const ColumnType type = *std::ranges::find(COLUMN_TYPES, bits, column_type_bits);
    std::vector<std::uint8_t> bytes(rows() * element_size(type));
    visit_cell_type(type, [&]<class F>(std::type_identity<F>) {
      for (std::size_t row = 0; row < rows(); ++row) {
        if constexpr (LaneField<F>) {
          // value() relies on each entry lying in the lane's subfield, which holds as the terms'
          // coefficients and factors were drawn from it.
          store_unaligned(&bytes[row * sizeof(F)], narrow_to_lane<F>(column[row]).value());
        } else {
          bytes[row] = column[row].is_one() ? 1 : 0;
        }
      }
    });
    return add(PolyVariant::Column{store(type, std::move(bytes))});
  }

  // Declared ahead of lowered_, whose initializer already draws from it.
  test::Random random_;
  LoweredConstraints lowered_;
  // Deques, because sources keep pointers and spans into these buffers, and emplace_back on a
  // deque leaves existing elements where they are.
  std::deque<std::vector<std::uint8_t>> cells_;
  std::deque<std::vector<B256>> wide_columns_;
  std::vector<std::vector<B256>> values_;
};

// f_block(x) for every source f, given the Lagrange weights of x.
std::vector<B256> interpolants(const std::vector<std::vector<B256>>& values, std::size_t block,
                               std::span<const B256> weights) {
  std::vector<B256> at;
  at.reserve(values.size());
  for (const std::span<const B256> column : values) {
    // Picks the block's rows, 32 to 47 for block 2 of 16, and keeps the order of `values`, so a
    // source's index still finds its value in the result.
    at.push_back(dot_product(column.subspan(block * weights.size(), weights.size()), weights));
  }
  return at;
}

// R(x), from the definition.
B256 round_polynomial_at(RandomTable& table, const SkipDomain& domain, const B256& x) {
  // The rows of a block sit at the first 2^k points of the domain, so these weights give the value
  // at x of the polynomial through a block's cells.
  const std::vector<B256> weights = test::PlainLagrange(domain.points().first(domain.plan().block_size())).weights(x);
  B256 sum = B256::zero();
  for (std::size_t block = 0; block < table.rows() / weights.size(); ++block) {
    sum += composite_value(table.lowered().terms, interpolants(table.values(), block, weights));
  }
  return sum;
}

// Two polynomials that agree at a random point of B256 are equal, so this checks every value of the round.
void expect_round_polynomial(RandomTable& table, const SkipDomain& domain, std::span<const SkipKernel> kernels = {}) {
  // Interpolation is exact because a term has at most m factors, each of degree below 2^k in x:
  // for k = 4 and m = 4 the degree is at most 4 * 15 = 60, under the 64 points.
  const std::vector<B256> values = prove_skip_rounds(table.lowered(), domain, kernels, {}).value();
  ASSERT_EQ(values.size(), domain.points().size());
  const B256 x = test::Random(99).b256();
  EXPECT_EQ(interpolate(domain.points(), values, x), round_polynomial_at(table, domain, x));
}

SkipDomain domain_of(std::size_t k, std::size_t m) { return SkipDomain::create({k, m, SkipLane::B16}).value(); }

class SkipRound : public ::testing::TestWithParam<SkipPlan> {};

TEST_P(SkipRound, ConstraintsOfEveryWidthAndDegree) {
  const SkipPlan plan = GetParam();
  for (const std::size_t bits : {1, 8, 16, 32, 64, 128, 256}) {
    SCOPED_TRACE(bits);
    RandomTable table(plan.k + 1);
    const Pool pool = table.add_sources(bits);
    // Degrees run through 1 to m - 1 in turn. With m = 1 there is no room for a factor beside
    // EQ_SOURCE, and testing plan.m first also avoids a remainder by zero.
    for (std::size_t i = 0; plan.m > 1 && i < 20; ++i) table.add_constraint(pool, 1 + i % (plan.m - 1), bits, i != 7);
    expect_round_polynomial(table, SkipDomain::create(plan).value());
  }
}

TEST_P(SkipRound, AWholeTableOnOneWorkerAndMany) {
  const SkipPlan plan = GetParam();
  RandomTable table(plan.k + 2);
  const Pool bits = table.add_sources(1);
  const Pool words = table.add_sources(32);
  const Pool all = table.add_sources(256);
  for (std::size_t degree = 1; degree < plan.m; ++degree) {
    table.add_constraint(bits, degree, 1);
    table.add_constraint(bits, degree, 16);
    table.add_constraint(bits, degree, 256);  // lane terms beside coefficients that fit no lane
    table.add_constraint(words, degree, 32);
  }
  if (plan.m > 1) table.add_vanishing_terms(all, plan.m - 1, 256, B256::one());  // like those of LogUp
  for (const Pool& pool : {bits, words, all}) {
    for (std::size_t degree = 0; degree <= plan.m; ++degree) table.add_plain_term(table.pick(pool, degree));
  }
  // Both edges of the first block, the start of the second and the table's last row: 0, 15, 16 and
  // 63 for k = 4.
  for (const std::size_t row : {std::size_t{0}, plan.block_size() - 1, plan.block_size(), table.rows() - 1}) {
    const SourceIndex indicator = table.add(PolyVariant::row_indicator(row, plan.k + 2));
    table.add_plain_term({indicator});
    if (plan.m > 1) table.add_plain_term({table.pick(all, 1)[0], indicator});
  }
  const SkipDomain domain = SkipDomain::create(plan).value();
  expect_round_polynomial(table, domain);
  WorkerPool(3).run([&] { expect_round_polynomial(table, domain); });
}

// Blocks of fewer than 16 rows are evaluated without lanes.
INSTANTIATE_TEST_SUITE_P(
    Plans, SkipRound,
    ::testing::Values(SkipPlan{1, 3, SkipLane::B8}, SkipPlan{3, 4, SkipLane::B8}, SkipPlan{4, 1, SkipLane::B8},
                      SkipPlan{4, 2, SkipLane::B8}, SkipPlan{4, 15, SkipLane::B16}, SkipPlan{5, 3, SkipLane::B8},
                      SkipPlan{6, 4, SkipLane::B8}, SkipPlan{6, 7, SkipLane::B16}, SkipPlan{7, 4, SkipLane::B16}),
    [](const auto& plan) { return "k" + std::to_string(plan.param.k) + "_m" + std::to_string(plan.param.m); });

TEST(SkipRoundWork, ManyConstraintsAreWeighedInSeveralBatches) {
  RandomTable table(7);
  const Pool pool = table.add_sources(1);
  // Every hundredth constraint is new, 21 in all, and the others repeat it under fresh weights
  // without adding columns. i = 0 has to add one, since repeat_constraint reads the last.
  for (std::size_t i = 0; i < 2100; ++i) i % 100 == 0 ? table.add_constraint(pool, 3, 1) : table.repeat_constraint();
  expect_round_polynomial(table, domain_of(7, 4));
}

// A wrong choice of field or of cosets changes no value, only the time.
TEST(SkipRoundWork, TermsGetTheNarrowestFieldAndFewestCosets) {
  RandomTable table(8);
  const Pool all_bits = table.add_sources(1);
  const std::span<const SourceIndex> bits = std::span(all_bits).first(10);  // stored ones
  table.add_constraint(bits, 1, 1);
  table.add_constraint(bits, 2, 8);
  table.add_constraint(bits, 3, 1);
  // With blocks of 128 rows, row 200 lies in block 200 / 128 = 1, the key expected of local_tasks
  // below.
  table.add_plain_term({bits[0], table.add(PolyVariant::row_indicator(200, 8))});

  // Cosets 0 and 1 hold 2 * 128 = 256 points, as many as B8 has elements. The constraint of degree
  // 3 reaches coset 2, beyond them, and so expects 16 bits though its sources are bits.
  const SkipWorkPlan work(table.lowered(), {7, 4, SkipLane::B16}, {});
  std::vector<std::pair<std::size_t, std::size_t>> widths_and_cosets;
  for (const auto& [width, tasks] : work.lane_tasks) {
    for (const auto& [target, groups] : tasks) widths_and_cosets.emplace_back(width, target.coset);
  }
  // The second constraint reads a B8 column, and stored words are extended in B32 at the least.
  EXPECT_EQ(widths_and_cosets, (decltype(widths_and_cosets){{8, 1}, {16, 2}, {32, 1}}));
  ASSERT_EQ(work.local_tasks.size(), 1U);
  EXPECT_EQ(work.local_tasks.begin()->first, 1U);
}

// Evaluates a run of terms by the formulas of the interface.
class DefinitionEvaluator : public SkipRoundEvaluator {
 public:
  DefinitionEvaluator(RandomTable& table, const ConstraintRange& range, std::size_t degree, bool agrees)
      : values_(table.values()), degree_(degree), agrees_(agrees) {
    for (std::size_t t = range.first_term; t < range.end_term; ++t) {
      const ProductTerm& term = table.lowered().terms[t];
      // Drops EQ_SOURCE: an evaluator returns the sum of the remaining products, and the round
      // itself brings in that factor.
      terms_.push_back({term.coefficient, {term.inner_factors().begin(), term.inner_factors().end()}});
    }
  }

  bool matches(std::span<const LoweredSource>, const SkipPlan&) const override { return agrees_; }

  std::unique_ptr<SkipBlockEvaluator> prepare(std::span<const LoweredSource>, const SkipDomain& domain) const override {
    // State refers to this evaluator and to the domain, so both must outlive it.
    return std::make_unique<State>(*this, domain);
  }

  mutable std::size_t blocks_seen = 0;

 private:
  struct State : SkipBlockEvaluator {
    State(const DefinitionEvaluator& evaluator, const SkipDomain& skip_domain)
        : owner(evaluator), domain(skip_domain) {}

    // Adds into `out` the values at points past the first 2^k. Those first points are the rows,
    // where a constraint is zero, so nothing is computed for them.
    void evaluate(std::size_t block, std::span<B256> out) override {
      ASSERT_EQ(out.size(), skip_value_buffer_len(domain.plan()));
      ++owner.blocks_seen;
      const std::size_t rows = domain.plan().block_size();
      const test::PlainLagrange lagrange(domain.points().first(rows));
      const SkipValueRegion region = skip_value_region(domain.plan(), owner.degree_);
      for (std::size_t i = 0; i < region.size; ++i) {
        const std::vector<B256> weights = lagrange.weights(domain.points()[rows + i]);
        out[region.start + i] += composite_value(owner.terms_, interpolants(owner.values_, block, weights));
      }
    }

    const DefinitionEvaluator& owner;
    const SkipDomain& domain;
  };

  const std::vector<std::vector<B256>>& values_;
  std::vector<ProductTerm> terms_;
  std::size_t degree_;
  bool agrees_;
};

TEST(SkipRoundKernels, TakeOverTheirTermsWhenTheyMatch) {
  RandomTable table(6);
  const Pool pool = table.add_sources(1);
  for (const std::size_t degree : {3, 2, 2, 2, 2}) table.add_constraint(pool, degree, 1);
  const std::vector<ConstraintRange>& ranges = table.lowered().constraints;
  const DefinitionEvaluator exact(table, ranges[0], 3, true);
  // Claims degree 4 for terms of degree 2, so it fills the region of a higher degree than they
  // need; the extra values must do no harm.
  const DefinitionEvaluator on_all_cosets(table, ranges[2], 4, true);
  const DefinitionEvaluator declining(table, ranges[3], 2, false);
  // ranges[1] has no kernel, ranges[3] has one that declines and ranges[4] a null one; their terms
  // must still reach the result by the ordinary path, or the polynomial would differ.
  const SkipKernel kernels[] = {{&exact, ranges[0].first_term, ranges[0].end_term},
                                {&on_all_cosets, ranges[2].first_term, ranges[2].end_term},
                                {&declining, ranges[3].first_term, ranges[3].end_term},
                                {nullptr, ranges[4].first_term, ranges[4].end_term}};
  expect_round_polynomial(table, domain_of(4, 4), kernels);
  // 2^6 rows in blocks of 16 make 4 blocks, each evaluated once.
  EXPECT_EQ(exact.blocks_seen, 4U);
  EXPECT_EQ(on_all_cosets.blocks_seen, 4U);
  EXPECT_EQ(declining.blocks_seen, 0U);
}

TEST(SkipRoundErrors, CancellationAndATableShorterThanABlock) {
  const RandomTable table(5);
  // Set before the call, and blocks of 16 rows fit the table's 32, so cancellation is the one
  // reason to fail. The second call asks for blocks of 64.
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(is_cancellation(prove_skip_rounds(table.lowered(), domain_of(4, 2), {}, CancelFlag(&requested)).error()));
  EXPECT_EQ(prove_skip_rounds(table.lowered(), domain_of(6, 2), {}, {}).error().text(), "Invariant violation: ss03");
}

}  // namespace
}  // namespace zorvek
