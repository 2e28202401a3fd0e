#include "sumcheck/lowering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "base/overloaded.h"
#include "sumcheck/sumcheck_state.h"
#include "support/dense_sources.h"
#include "support/table_draft.h"
#include "support/verifier.h"

namespace zorvek {
namespace {

using CellMaker = std::function<NodeId(std::size_t column)>;

// Trees whose expansions have far more paths than distinct monomials, or more monomials than a phone should hold.
// f_0 = x y, f_1 = x w and f_{i+1} = f_i + f_{i-1}: 62 shared sums, and Fibonacci(64) paths.
NodeId fibonacci_chain(ConstraintAst& ast, const CellMaker& cell) {
  NodeId before = ast.mul(cell(0), cell(1));
  NodeId chain = ast.mul(cell(0), cell(2));
  for (int i = 0; i < 62; ++i) before = std::exchange(chain, ast.add(chain, before));
  return chain;
}

// x y (c_1 + c'_1) ... (c_300 + c'_300), where each c_i + c'_i is one: 2^300 paths.
NodeId constant_factors(ConstraintAst& ast, const CellMaker& cell) {
  NodeId product = ast.mul(cell(0), cell(1));
  for (std::uint64_t i = 2; i < 302; ++i) product = ast.mul(product, ast.add(ast.constant(i), ast.constant(i ^ 1)));
  return product;
}

// (x y + z) times six sums of twelve products of distinct cells: degree 14, and 2 * 12^6 distinct monomials.
constexpr std::size_t WIDE_PRODUCT_CELLS = 3 + 6 * 12 * 2;
NodeId wide_product(ConstraintAst& ast, const CellMaker& cell) {
  NodeId product = ast.add(ast.mul(cell(0), cell(1)), cell(2));
  std::size_t column = 3;
  for (int factor = 0; factor < 6; ++factor) {
    std::vector<NodeId> products;
    for (int k = 0; k < 12; ++k, column += 2) products.push_back(ast.mul(cell(column), cell(column + 1)));
    product = ast.mul(product, ast.sum(products));
  }
  return product;
}

// The sum of 4100 products of two distinct cells of 91, times itself.
NodeId square_of_many_products(ConstraintAst& ast, const CellMaker& cell) {
  std::vector<NodeId> products;
  for (std::size_t i = 0; products.size() < 4100; ++i) {
    for (std::size_t j = 0; j < i && products.size() < 4100; ++j) products.push_back(ast.mul(cell(i), cell(j)));
  }
  const NodeId sum = ast.sum(products);
  return ast.mul(sum, sum);
}

// A table of two rows and the columns a, b, c, d, then e, which is pinned to the first row.
class LoweringTest : public testing::Test {
 protected:
  LoweringTest() {
    for (const ColumnType type : {ColumnType::B128, ColumnType::B64, ColumnType::B32, ColumnType::B16}) {
      columns.emplace_back(PolyVariant::Column{.cells = make.cells(type)});
    }
    columns.push_back(PolyVariant::row_indicator(0, 1));
  }

  Result<LoweredConstraints> lower(const ConstraintAst& ast, CancelFlag cancel = {}) const {
    return lower_table_constraints(ast, columns, point, alpha, cancel);
  }

  // sum_i alpha^i C_i(row) eq(r, row), straight from the tree.
  B256 tree_value(const ConstraintAst& ast, std::size_t row) const {
    std::vector<B256> v;
    for (const AstNode& node : ast.nodes) {
      B256 sum = B256::zero();
      for_each_child(node, [&](NodeId child) { sum += v[child]; });
      v.push_back(std::visit(
          Overloaded{[&](const CellNode& n) { return columns[n.col_index].value_at(n.next_row ? 1 - row : row); },
                     [&](const ConstNode& n) { return from_tower(n.value); },
                     [&](const MulNode& n) { return v[n.left] * v[n.right]; },
                     [&](const ScaleNode& n) { return from_tower(n.scalar) * sum; }, [&](const auto&) { return sum; }},
          node));
    }
    B256 value = B256::zero();
    for (std::size_t i = ast.roots.size(); i-- > 0;) value = value * alpha + v[ast.roots[i]];
    return value * (row == 1 ? point[0] : B256::one() + point[0]);
  }

  // And in canonical form: in each constraint, terms of distinct factors in ascending order before the equality
  // indicator, and no zero coefficients.
  void expect_same_polynomial(const ConstraintAst& ast, const LoweredConstraints& lowered) const {
    const test::DenseSources dense(lowered.sources, 1);
    for (const std::size_t row : {0, 1})
      EXPECT_EQ(composite_value(lowered.terms, dense.rows[row]), tree_value(ast, row));
    EXPECT_LE(lowered.degree(), ast.max_degree() + 1);
    for (const ConstraintRange& range : lowered.constraints) {
      std::set<std::vector<SourceIndex>> monomials;
      for (std::size_t t = range.first_term; t < range.end_term; ++t) {
        const ProductTerm& term = lowered.terms[t];
        EXPECT_TRUE(term.is_eq_weighted() && std::ranges::is_sorted(term.inner_factors()));
        EXPECT_FALSE(term.coefficient.is_zero());
        EXPECT_TRUE(monomials.insert(term.factors).second);
      }
    }
  }

  // The sources after the equality indicator, then the factors of each constraint's terms.
  static std::string describe(const LoweredConstraints& lowered) {
    const auto list = [](std::span<const SourceIndex> indices) {
      std::string text = "(";
      for (const SourceIndex index : indices) text += std::to_string(index);
      return text + ")";
    };
    std::vector<std::string> names(lowered.sources.size());
    for (std::size_t column = 0; column < 5; ++column) {
      if (const auto now = lowered.leaf_index.find(column, false)) names[*now] = "abcde"[column];
      if (const auto next = lowered.leaf_index.find(column, true)) names[*next] = "ABCDE"[column];
    }
    std::string text;
    for (std::size_t s = 1; s < names.size(); ++s) {
      const auto* linear = std::get_if<LinearSource>(&lowered.sources[s]);
      text += linear != nullptr ? list(linear->indices) : names[s];
    }
    for (const ConstraintRange& range : lowered.constraints) {
      text += " | ";
      for (std::size_t t = range.first_term; t < range.end_term; ++t) text += list(lowered.terms[t].factors);
    }
    return text;
  }

  test::Random random{1};
  test::RandomSources make{1, random};
  std::vector<PolyVariant> columns;
  std::vector<B256> point = random.vector<B256>(1);
  B256 alpha = random.b256();
};

TEST_F(LoweringTest, SourcesAndTermsComeInTheOrderOfTheWalk) {
  constexpr NodeId A = 0;
  constexpr NodeId B = 1;
  constexpr NodeId C = 2;
  constexpr NodeId D = 3;
  using Roots = std::vector<NodeId>;
  const std::pair<std::function<Roots(ConstraintAst&)>, const char*> cases[] = {
      {[](auto&) { return Roots{}; }, ""},
      {[](auto& t) { return Roots{B, t.cell(1, true), t.constant(7), B}; }, "bB | (10) | (20) | (0) | (10)"},
      {[](auto& t) { return Roots{t.mul(t.add(A, B), t.add(C, D))}; }, "abcd(12)(34) | (560)"},
      {[](auto& t) { return Roots{t.mul(t.add(A, t.constant(1)), t.add(B, C))}; }, "abc(23) | (40)(140)"},
      {[](auto& t) { return Roots{t.mul(t.sum({t.mul(A, B), C, D}), A)}; }, "abcd(34) | (150)(1120)"},
      // A shared linear sum is one source, and a copy of it when a product or a root meets it first.
      {[](auto& t) { return Roots(2, t.add(A, B)); }, "ab(12)(3) | (40) | (40)"},
      {[](auto& t) { return Roots(2, t.sum(Roots(2, t.add(A, B)))); }, "ab(12)(33)(4) | (50) | (50)"},
      // The attempt to read a shared sum as linear passes over a product in an Add, but stops at it in a Sum.
      {[](auto& t) { return Roots(2, t.add(t.mul(A, B), C)); }, "cab | (230)(10) | (230)(10)"},
      {[](auto& t) { return Roots(2, t.sum({t.mul(A, B), C})); }, "abc | (120)(30) | (120)(30)"},
      // An empty sum is zero, also when shared: as a source it would raise the degree.
      {[](auto& t) { return Roots(2, t.sum({})); }, " |  | "},
      // Equal monomials merge, whatever the order of their factors, and vanish when they cancel.
      {[](auto& t) { return Roots{t.add(t.mul(A, B), t.scale(t.mul(B, A), 3))}; }, "ab | (120)"},
      {[](auto& t) { return Roots{t.add(t.mul(A, B), t.mul(B, A)), t.scale(t.mul(C, D), 0)}; }, "abcd |  | "},
      {[](auto& t) { return Roots{t.sum({t.mul(A, t.mul(B, A)), t.mul(t.mul(A, A), B), C})}; }, "abc | (30)"},
      // A constant sub-tree is one constant, also as an operand.
      {[](auto& t) { return Roots{t.mul(t.add(t.constant(2), t.constant(3)), t.mul(A, B))}; }, "ab | (120)"},
      {[](auto& t) { return Roots{t.add(t.mul(t.constant(2), t.constant(3)), t.mul(t.constant(3), t.constant(2)))}; },
       " | "},
      // A shared product is multiplied out once; its linear operand becomes one source, and only once.
      {[](auto& t) {
         const NodeId shared = t.mul(t.add(A, B), C);
         return Roots{t.mul(shared, D), t.add(shared, D)};
       },
       "abc(12)d | (3450) | (340)(50)"},
  };
  for (const auto& [build, expected] : cases) {
    ConstraintAst ast;
    for (std::size_t column = 0; column < 4; ++column) ast.cell(column);
    ast.roots = build(ast);
    const LoweredConstraints lowered = lower(ast).value();
    EXPECT_EQ(describe(lowered), expected);
    expect_same_polynomial(ast, lowered);
  }
}

TEST_F(LoweringTest, RandomTreesKeepTheirValueAndDegreeBound) {
  for (int trial = 0; trial < 300; ++trial) {
    ConstraintAst ast;
    ast.cell(4);
    const auto any = [&] { return static_cast<NodeId>(random.below(ast.nodes.size())); };
    const std::function<void()> steps[] = {
        [&] { ast.cell(random.below(4), random.next<bool>()); },
        [&] { ast.cell(random.below(4)); },
        [&] { ast.constant(random.next<TowerB256>()); },
        [&] { ast.add(any(), any()); },
        [&] { ast.mul(any(), any()); },
        [&] { ast.scale(any(), random.next<TowerB256>()); },
        [&] {
          std::vector<NodeId> children(random.below(4));
          for (NodeId& child : children) child = any();
          ast.sum(children);
        },
    };
    for (int i = 0; i < 20; ++i) steps[random.below(std::size(steps))]();
    for (int i = 0; i < 5; ++i) ast.add_root(any());
    expect_same_polynomial(ast, lower(ast).value());
  }
}

class HeavyLoweringTest : public LoweringTest {};

TEST_F(HeavyLoweringTest, LongChainsNeedNeitherStackNorQuadraticTime) {
  enum class Chain : std::uint8_t { Linear, AfterAProduct, Horner };
  for (const Chain kind : {Chain::Linear, Chain::AfterAProduct, Chain::Horner}) {
    ConstraintAst ast;
    const NodeId product = ast.mul(ast.cell(0), ast.cell(1));
    NodeId chain = kind == Chain::Linear ? ast.cell(0) : product;
    for (std::size_t i = 0; i < 300'000; ++i) {
      ast.scale(chain, 2);  // unreachable, but it makes every link a shared node
      chain =
          kind == Chain::Horner ? ast.add(ast.mul(chain, ast.constant(3)), product) : ast.add(chain, ast.cell(i % 3));
    }
    ast.add_root(chain);
    ast.add_root(chain);
    expect_same_polynomial(ast, lower(ast).value());
  }
}

TEST_F(LoweringTest, NestedSharedSumsAreEachEvaluatedOnce) {
  ConstraintAst ast;
  NodeId sum = ast.cell(0);
  for (int depth = 0; depth < 64; ++depth) sum = ast.sum({sum, ast.scale(sum, 3), ast.cell(1)});
  ast.add_root(ast.mul(sum, sum));
  const LoweredConstraints lowered = lower(ast).value();
  expect_same_polynomial(ast, lowered);

  const B256 x = round_points()[2];
  const B256 expected =
      test::DenseSources(lowered.sources, 1).folded_sum(lowered.terms, std::array{B256::one() + x, x});
  EXPECT_EQ(SumcheckState(lowered, 3).round_values(B256::zero())[2], expected);
}

TEST_F(LoweringTest, TheHeightComesFromThePointEvenWhenColumnZeroIsPinned) {
  std::swap(columns[0], columns[4]);
  EXPECT_EQ(lower({}).value().num_vars, 1U);
}

TEST_F(LoweringTest, RefusesTheNextRowOfAnIndicator) {
  ConstraintAst ast;
  ast.add_root(ast.cell(4, true));
  EXPECT_EQ(lower(ast).error().text(), "Protocol error (air): unsupported shift variant");
}

TEST_F(LoweringTest, HonoursTheCancelFlag) {
  while (columns.size() < WIDE_PRODUCT_CELLS)
    columns.emplace_back(PolyVariant::Column{.cells = make.cells(ColumnType::B32)});
  ConstraintAst ast;
  ast.add_root(wide_product(ast, [&](std::size_t column) { return ast.cell(column); }));
  std::atomic<std::uint8_t> flag = 1;
  EXPECT_TRUE(is_cancellation(lower(ast, CancelFlag(&flag)).error()));
}

// Of each tree, the terms made and the most held at once; when they would pass the limits, the refusal.
TEST_F(LoweringTest, CostFollowsTheDistinctTermsNotThePaths) {
  while (columns.size() < WIDE_PRODUCT_CELLS)
    columns.emplace_back(PolyVariant::Column{.cells = make.cells(ColumnType::B32)});
  const struct {
    NodeId (*tree)(ConstraintAst&, const CellMaker&);
    std::size_t terms;  // of the root tree + d
    const char* refusal;
  } cases[] = {
      // Fibonacci(62) paths lead to x y, and Fibonacci(63), an even number, to x w, which cancels.
      {fibonacci_chain, 2, ""},
      {constant_factors, 2, ""},
      {wide_product, 0, "Protocol error (air): constraint lowering exceeds 262144 terms"},
      // Its square has 4100^2 products, which are never made, though only 4100 monomials would remain.
      {square_of_many_products, 0, "Protocol error (air): constraint lowering exceeds 16777216 term products"},
  };
  for (const auto& [tree, terms, refusal] : cases) {
    ConstraintAst ast;
    ast.add_root(ast.add(tree(ast, [&](std::size_t column) { return ast.cell(column); }), ast.cell(3)));
    LoweringCost cost;
    const auto lowered = lower_table_constraints(ast, columns, point, alpha, {}, &cost);
    EXPECT_LE(cost.peak_terms, MAX_LOWERED_TERMS);
    if (*refusal != 0) {
      EXPECT_EQ(lowered.error().text(), refusal);
      EXPECT_LE(cost.products, 3 * MAX_LOWERED_TERMS);  // counted before they are made
      continue;
    }
    EXPECT_EQ(lowered.value().terms.size(), terms);
    EXPECT_LE(cost.products, 3 * ast.nodes.size());
    expect_same_polynomial(ast, lowered.value());
  }
}

// Through the whole prover, on a table of four rows: the first two trees are proved, the third refused.
TEST(HeavyLoweringProofs, TheCostCasesAreProvedOrRefused) {
  for (const auto tree : {fibonacci_chain, constant_factors, wide_product}) {
    test::Random random(7);
    test::TableDraft table("main", 2);
    std::vector<std::size_t> cells(WIDE_PRODUCT_CELLS);
    for (std::size_t& cell : cells) {
      cell = table.column(ColumnType::B32, test::random_cells(random, ColumnType::B32, table.rows()));
    }
    const ExprRef root{&table.ast(), tree(table.ast(), [&](std::size_t i) { return table.ast().cell(cells[i]); })};
    if (tree != wide_product) {
      table.define(root);
      EXPECT_EQ(test::prove_and_verify(test::make_statement({&table}, test::quick_config(false))), "");
    } else {
      table.assert_zero(root);
      const test::ProveOutcome outcome = test::prove(test::make_statement({&table}, test::quick_config(false)));
      EXPECT_EQ(outcome.status, ZORVEK_STATUS_PROVER_ERROR);
      EXPECT_EQ(outcome.message, "Protocol error (air): constraint lowering exceeds 262144 terms");
    }
  }
}

}  // namespace
}  // namespace zorvek
