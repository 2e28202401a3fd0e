/*
 * Checks tables and their inline kernels against a plain evaluation of the constraint tree.
 * TreeEvaluator computes node values through a caller's cell reader; first_violation runs it over
 * real rows, while tree_values runs it over lines between two rows to get the sums that a kernel
 * should add. The difference functions compare those sums with a kernel's evaluate or transform on
 * random data, or compare whole proofs made with and without the built-in kernels. They return an
 * empty string on agreement.
 */
#include "support/chiplets/chiplet_checks.h"

#include <algorithm>
#include <functional>

#include "base/check.h"
#include "base/overloaded.h"
#include "interface/proof/encode.h"
#include "platform/worker_pool.h"
#include "program/virtual_columns.h"
#include "prover/prove_program.h"
#include "sumcheck/lowering.h"
#include "support/proof_difference.h"

namespace zorvek::test {
namespace {

// Enough for constraints of degree 5.
constexpr std::size_t POINTS = 6;

using CellReader = std::function<B256(const CellNode&)>;

// The definition of a constraint tree's values.
class TreeEvaluator {
 public:
  // Constants are converted from the tower form once here, as evaluate runs again for each row or
  // point. The tree is held by reference and must outlive the evaluator.
  explicit TreeEvaluator(const ConstraintAst& ast)
      : ast_(ast), values_(ast.nodes.size()), constants_(ast.nodes.size()) {
    for (std::size_t id = 0; id < ast.nodes.size(); ++id) {
      if (const auto* constant = std::get_if<ConstNode>(&ast.nodes[id])) constants_[id] = from_tower(constant->value);
      if (const auto* scale = std::get_if<ScaleNode>(&ast.nodes[id])) constants_[id] = from_tower(scale->scalar);
    }
  }

  // One pass in index order, so a child must have a lower index than its parent; otherwise the
  // parent would use a value left from the previous call. The lambdas share id by reference, which
  // lets the constant and scale cases find their entry.
  void evaluate(const CellReader& read) {
    std::size_t id = 0;
    const Overloaded value{
        [&](const CellNode& cell) { return read(cell); },
        [&](const ConstNode&) { return constants_[id]; },
        [&](const AddNode& add) { return values_[add.left] + values_[add.right]; },
        [&](const MulNode& mul) { return values_[mul.left] * values_[mul.right]; },
        [&](const ScaleNode& scale) { return constants_[id] * values_[scale.child]; },
        [&](const SumNode& sum) {
          B256 total = B256::zero();
          for (const NodeId child : sum.children) total += values_[child];
          return total;
        },
    };
    for (; id < values_.size(); ++id) values_[id] = std::visit(value, ast_.nodes[id]);
  }

  const B256& root(std::size_t i) const { return values_[ast_.roots[i]]; }

 private:
  const ConstraintAst& ast_;
  std::vector<B256> values_;
  std::vector<B256> constants_;
};

// A root counts when its terms lie wholly within the kernel's range: 3 to 5 is inside 2 to 6 but
// not inside 2 to 4.
bool covers(const InlineKernel& kernel, const ConstraintRange& root) {
  return kernel.range().first <= root.first_term && root.end_term <= kernel.range().end;
}

// The kernel's polynomial at the round points, from the tree, on the pair where source s is the line pair[s].
std::vector<B256> tree_values(TreeEvaluator& tree, const LoweredConstraints& lowered, const InlineKernel& kernel,
                              std::span<const RowPair> pair) {
  std::vector<B256> values;
  for (const B256& x : round_points(POINTS)) {
    tree.evaluate([&](const CellNode& cell) {
      // A cell without a source reads as zero. For the rest, addition doubles as subtraction in
      // this binary field, so the line gives even at 0 and odd at 1.
      const auto source = lowered.leaf_index.find(cell.col_index, cell.next_row);
      return source ? pair[*source].even + x.lo * (pair[*source].even + pair[*source].odd) : B256::zero();
    });
    B256 total = B256::zero();
    // Lowered constraint i must belong to root i of the tree, as the weight and the value are
    // paired by index.
    for (std::size_t i = 0; i < lowered.constraints.size(); ++i) {
      if (covers(kernel, lowered.constraints[i])) total += lowered.constraints[i].weight * tree.root(i);
    }
    values.push_back(total);
  }
  return values;
}

// `add` must add expected[j] to sums[j] from its first point on, and leave the sums before that alone.
std::string sums_difference(std::span<const B256> expected, Random& random,
                            const std::function<void(std::size_t, std::span<B256>)>& add) {
  // The span shrinks as the start moves: with first_point 2 there are four sums, of which 0 and 1
  // must stay and 2 and 3 must change. Random starting sums expose a kernel that overwrites
  // instead of adding.
  for (std::size_t first_point = 0; first_point <= 2; ++first_point) {
    const std::vector<B256> before = random.vector<B256>(POINTS - first_point);
    std::vector<B256> sums = before;
    add(first_point, sums);
    for (std::size_t j = 0; j < sums.size(); ++j) {
      if (sums[j] != (j < first_point ? before[j] : before[j] + expected[j])) {
        return "differs at point " + std::to_string(j) + ", starting from point " + std::to_string(first_point);
      }
    }
  }
  return {};
}

// A table with a random witness, after `round` ordinary rounds.
struct RandomRound {
  // The seed depends on the size and the round. Members are initialised in declaration order and
  // use the ones before them, so moving a field could change the draws or read a member that is
  // not built yet.
  RandomRound(const TableDef& definition, std::size_t num_rows, std::size_t round)
      : random(num_rows + round),
        witness(random_witness(definition, num_rows, random)),
        table(definition, witness, random),
        sources(table.lowered.sources, table.lowered.num_vars) {
    for (std::size_t i = 0; i < round; ++i) sources.bind(random.b256());
  }

  std::vector<RowPair> lines(std::size_t pair) const {
    std::vector<RowPair> values(sources.size());
    for (SourceIndex s = 0; s < sources.size(); ++s) {
      if (std::holds_alternative<LinearSource>(sources[s])) continue;
      values[s] = {sources.value_at(s, 2 * pair), sources.value_at(s, 2 * pair + 1)};
    }
    return values;
  }

  Random random;
  TableWitness witness;
  LoweredTable table;
  RoundSources sources;
};

VirtualColumns constrained_columns(const TableDef& table, const TableWitness& witness) {
  const ColumnTrace trace = witness.trace();
  VirtualColumns columns = table_virtual_columns(table, trace).value();
  materialize_fixed_columns(columns, trace.num_vars(), table.fixed_columns).value();
  return columns;
}

LoweredConstraints lower_at_random(const TableDef& table, std::span<const PolyVariant> columns, std::size_t num_rows,
                                   Random& random) {
  // One coordinate per row variable, so 8 rows take 3. The point is drawn before the other random
  // value, which keeps the order of draws fixed.
  const std::vector<B256> point = random.vector<B256>(log2_exact(num_rows));
  return lower_table_constraints(table.constraint_ast, columns, point, random.b256()).value();
}

}  // namespace

std::string first_violation(const TableDef& table, const TableWitness& witness) {
  const std::size_t num_rows = witness.num_rows();
  // Fixed columns are not materialised here, unlike in constrained_columns, so the pin check sees
  // the witness's own values.
  const VirtualColumns columns = table_virtual_columns(table, witness.trace()).value();
  for (const auto& [shape, column] : table.fixed_columns) {
    const std::vector<TowerB256> pinned = shape_values(shape, num_rows);
    for (std::size_t row = 0; row < num_rows; ++row) {
      if (to_tower(columns[column].value_at(row)) != pinned[row]) {
        return "pin of column " + std::to_string(column) + ", row " + std::to_string(row);
      }
    }
  }

  TreeEvaluator tree(table.constraint_ast);
  for (std::size_t row = 0; row < num_rows; ++row) {
    tree.evaluate([&](const CellNode& cell) {
      // The next row wraps round: in a table of 8 rows, row 7 reads row 0.
      return columns[cell.col_index].value_at(cell.next_row ? (row + 1) % num_rows : row);
    });
    for (std::size_t i = 0; i < table.constraint_ast.roots.size(); ++i) {
      if (!tree.root(i).is_zero()) return "root " + std::to_string(i) + ", row " + std::to_string(row);
    }
  }
  return {};
}

// The bytes need not satisfy the constraints: the kernel checks compare two ways of computing the
// same sums, not whether a witness is valid.
TableWitness random_witness(const TableDef& table, std::size_t num_rows, Random& random) {
  TableWitness witness(table.column_layout, num_rows);
  for (std::size_t column = 0; column < witness.num_columns(); ++column) random.fill(witness.bytes(column));
  return witness;
}

// Lowering needs the columns and the kernel lookup needs the lowered constraints, so the class
// must declare the members in this order.
LoweredTable::LoweredTable(const TableDef& table, const TableWitness& witness, Random& random)
    : columns(constrained_columns(table, witness)),
      lowered(lower_at_random(table, columns, witness.num_rows(), random)),
      kernels([&] {
        KernelLookup lookup(ChipletRegistry::builtin());
        return resolve_inline_kernels(lookup, table, lowered).value();
      }()) {}

std::size_t roots_in_kernels(const TableDef& table, std::size_t num_rows) {
  Random random;
  const TableWitness witness(table.column_layout, num_rows);
  const LoweredTable resolved(table, witness, random);
  std::size_t roots = 0;
  for (const auto& kernel : resolved.kernels) {
    // Counts pairs, so a root within the ranges of two kernels counts twice.
    for (const ConstraintRange& root : resolved.lowered.constraints) roots += covers(*kernel, root) ? 1 : 0;
  }
  return roots;
}

std::string evaluate_difference(const TableDef& table, std::size_t num_rows) {
  Random random(1);
  const TableWitness witness(table.column_layout, num_rows);
  const LoweredTable resolved(table, witness, random);
  // Reported as a difference, so a test cannot pass on a table that resolves to no kernel.
  if (resolved.kernels.empty()) return "no kernel";

  TreeEvaluator tree(table.constraint_ast);
  for (const auto& kernel : resolved.kernels) {
    const std::vector<RowPair> pair = random.vector<RowPair>(resolved.lowered.sources.size());
    // The kernel is given only the sources that it asks for.
    std::vector<RowPair> given(pair.size());
    // A kernel that reads a source missing from columns() gets a default pair here, while the tree
    // sees the random one, so the mismatch can show.
    for (const SourceIndex source : kernel->columns()) given[source] = pair[source];
    // One scratch serves the three starting points, so a kernel that depends on leftovers from an
    // earlier call can be caught as well.
    const std::unique_ptr<KernelScratch> scratch = kernel->new_scratch();
    const std::string difference = sums_difference(
        tree_values(tree, resolved.lowered, *kernel, pair), random,
        [&](std::size_t first_point, std::span<B256> sums) { kernel->evaluate(given, first_point, sums, *scratch); });
    if (!difference.empty()) return difference;
  }
  return {};
}

std::string transform_difference(const TableDef& table, std::size_t num_rows, std::size_t round) {
  RandomRound state(table, num_rows, round);
  if (state.table.kernels.empty()) return "no kernel";

  TreeEvaluator tree(table.constraint_ast);
  // One weight per pair of rows: 8 rows give 4 weights, and pair 3 covers rows 6 and 7.
  const std::vector<B256> pair_weights = state.random.vector<B256>(state.sources.row_count() / 2);
  for (const auto& kernel : state.table.kernels) {
    if (!kernel->matches(state.sources)) return "the kernel does not match";
    std::vector<B256> expected(POINTS, B256::zero());
    for (std::size_t pair = 0; pair < pair_weights.size(); ++pair) {
      const std::vector<B256> values = tree_values(tree, state.table.lowered, *kernel, state.lines(pair));
      for (std::size_t j = 0; j < POINTS; ++j) expected[j] += pair_weights[pair] * values[j];
    }
    const std::string difference =
        sums_difference(expected, state.random, [&](std::size_t first_point, std::span<B256> sums) {
          process_worker_pool().run([&] { kernel->transform({state.sources, pair_weights, first_point}, sums); });
        });
    if (!difference.empty()) return difference;
  }
  return {};
}

bool kernel_matches(const TableDef& table, std::size_t num_rows, std::size_t round) {
  const RandomRound state(table, num_rows, round);
  ZORVEK_CHECK(state.table.kernels.size() == 1, "the table has one kernel");
  return state.table.kernels[0]->matches(state.sources);
}

std::vector<std::uint8_t> prove_with_registry(const Statement& statement, const ChipletRegistry& registry) {
  const ColumnTrace main = statement.witness.main.trace();
  const std::vector<ColumnTrace> chiplets = statement.witness.chiplet_traces();
  // Label, seed and configuration are the same in both calls from kernel_proof_difference, so the
  // registry is the one input that varies.
  const Result<ProofRecord> record = process_worker_pool().run([&] {
    return prove_program(statement.program, statement.program.instance(), {main, chiplets}, Transcript(TEST_LABEL),
                         statement.config, Seed{}, {}, registry);
  });
  ZORVEK_CHECK(record.has_value(), record.error().text());
  const ProofBuffer proof = encode_proof(*record).value();
  return {proof.bytes().begin(), proof.bytes().end()};
}

std::string kernel_proof_difference(const Statement& statement) {
  const std::vector<std::uint8_t> with = prove_with_registry(statement, ChipletRegistry::builtin());
  // The default registry stands for proving without the built-in kernels; they may change how the
  // prover computes, but not a byte of the proof.
  const std::vector<std::uint8_t> without = prove_with_registry(statement, ChipletRegistry());
  return with == without ? std::string() : "the proofs differ: " + proof_difference(with, without);
}

}  // namespace zorvek::test
