// The prover keeps no codeword and never builds the batched polynomial. The oracle here does both.
#include "commit/fold_prover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "commit/column_commitment.h"
#include "encoding/additive_ntt.h"
#include "field/sequences.h"
#include "platform/blake3.h"
#include "platform/worker_pool.h"
#include "poly/eq_table.h"
#include "support/random.h"

namespace zorvek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One input for both provers. Entry i of sets and of words is the same polynomial, entry i of the
// plan: sets generates it on demand, words holds it expanded to B128 with its padding.
struct Statement {
  FoldPool pool;
  std::vector<ColumnSourceSet> sets;
  std::vector<std::vector<B128>> words;
  std::vector<B256> point;
};

// Three quarters of each polynomial's blocks are random, and the rest is padding.
Statement make_statement(const ProverConfig& config, std::span<const PolynomialShape> shapes) {
  test::Random random(5);
  // Only the plan is filled in, so the pool's tables and runs stay empty here.
  Statement statement{.pool = {.plan = FoldPlan::create(config, shapes).value()}};
  for (const FoldPlanEntry& entry : statement.pool.plan.entries) {
    // Rounding up keeps at least one random block: 4 blocks give 3 sources, 2 give 2 and 1 gives
    // 1. The slots after them are the padding.
    std::vector<ColumnSource> sources(div_ceil(3 * pow2(entry.shape.log_blocks), 4));
    for (ColumnSource& source : sources) source = {ColumnSource::Generated{random.word()}};
    statement.sets.push_back(
        ColumnSourceSet::create(entry.lane, entry.shape.log_block_rows, entry.log_slots(), {}, sources).value());
    statement.sets.back().fill_words(0, std::span(statement.words.emplace_back(pow2(entry.padded_vars))));
  }
  statement.point = random.vector<B256>(statement.pool.plan.largest_vars);
  return statement;
}

struct Outcome {
  std::vector<Digest> first_roots;
  FoldProof proof;
};

// Runs the real prover in its required order: commit the first layers, compute partial
// evaluations, then fold. Each stage has its own cancel flag, so a test can stop either one.
Result<Outcome> prove(const Statement& statement, CancelFlag commit_cancel = {}, CancelFlag fold_cancel = {}) {
  const FoldPlan& plan = statement.pool.plan;
  Outcome outcome;
  // The trees need fixed addresses, since group_trees points into this array until prove_fold
  // returns. It has room for two first layers, and at() throws on a third.
  std::array<MerkleTree, 2> trees;
  std::vector<const MerkleTree*> group_trees;
  for (const FoldLayer& layer : plan.layers) {
    // First layers precede the round layers in the plan, and prove_fold builds the round trees
    // itself.
    if (layer.kind == LayerKind::Round) break;
    MerkleTree& tree = trees.at(group_trees.size());
    const auto sets = ZORVEK_TRY(FoldPool::polynomial_pieces(layer, statement.sets, 0));
    tree = ZORVEK_TRY(commit_columns(plan, layer, sets, commit_cancel));
    group_trees.push_back(&tree);
    outcome.first_roots.push_back(tree.root());
  }

  // The equality table covers the variables left after the first round. Each polynomial is summed
  // over them and keeps one value per symbol of its leaf. With 10 variables and arity 2 the table
  // has 2^8 entries, so a 9-variable polynomial keeps 2 values: the low index bit selects the
  // value and the high bits the weight.
  const EqTable suffix_eq = eq_table(std::span(statement.point).subspan(plan.fold_arity_log));
  std::vector<std::vector<B256>> partial_evals;
  for (const std::vector<B128>& words : statement.words) {
    std::vector<B256>& evals = partial_evals.emplace_back(words.size() / suffix_eq.size(), B256{});
    for (std::size_t p = 0; p < words.size(); ++p) evals[p % evals.size()] += words[p] * suffix_eq[p / evals.size()];
  }
  Transcript transcript("fold");
  outcome.proof =
      ZORVEK_TRY(prove_fold(statement.pool, {suffix_eq, statement.sets, partial_evals, statement.point, group_trees},
                            transcript, fold_cancel));
  return outcome;
}

// One layer of the oracle, with all leaves in memory. Add every codeword first, then commit, then
// open: commit hashes the leaves as they stand, and open needs its tree. The plan is held by
// reference and must outlive the layer.
class WholeLayer {
 public:
  WholeLayer(const FoldPlan& plan, const FoldLayer& layer) : plan_(plan), leaves_(pow2(layer.log_leaves)) {}

  template <class F>
  void add_codeword_of(std::vector<F> words) {
    // Zero coefficients extend the message to the code length before the transform. Each leaf then
    // takes an equal run of neighbouring symbols, appended after those of earlier members, so the
    // order of calls changes the hash.
    words.resize(words.size() << plan_.log_inv_rate, F{});
    AdditiveNtt<F>::forward(words, F{});
    const ColumnSlice slice = ColumnSlice::of(std::span(words), words.size() / leaves_.size());
    for (std::size_t i = 0; i < leaves_.size(); ++i) {
      const auto row = slice.bytes.subspan(i * slice.width, slice.width);
      leaves_[i].insert(leaves_[i].end(), row.begin(), row.end());
    }
  }

  // The domain byte follows the leaf bytes and separates the two kinds of layer: 2 for first
  // layers, 4 for round layers.
  Digest commit(std::uint8_t domain) {
    std::vector<Digest> digests;
    for (const Bytes& leaf : leaves_) digests.push_back(Blake3().update(leaf).update(std::array{domain}).finalize());
    tree_ = MerkleTree::build_layers(digests);
    return tree_.root();
  }

  MerkleBatchOpening open(std::span<const std::uint64_t> queries, std::size_t shift) const {
    // Queries index the leaves of layer 0, and each round drops the arity's worth of low bits:
    // with arity 2, query 37 falls in leaf 37 >> 4 = 2 after two rounds. Different queries can
    // meet there. The set removes such duplicates and sorts, and the leaf values below follow that
    // same order.
    std::set<std::uint64_t> positions;
    for (const std::uint64_t query : queries) positions.insert(query >> shift);
    MerkleBatchOpening opening =
        tree_.prove_batch(std::vector(positions.begin(), positions.end()), plan_.num_queries).value();
    for (const std::uint64_t p : positions) {
      opening.leaf_values.insert(opening.leaf_values.end(), leaves_[p].begin(), leaves_[p].end());
    }
    return opening;
  }

 private:
  const FoldPlan& plan_;
  std::vector<Bytes> leaves_;
  MerkleTree tree_;
};

Outcome prove_plainly(const Statement& statement) {
  const FoldPlan& plan = statement.pool.plan;
  const std::size_t a = plan.fold_arity_log;
  Outcome outcome;
  FoldProof& proof = outcome.proof;
  Transcript transcript("fold");

  const B256 lambda = transcript.challenge_element("fold_lambda");
  Buffer<B256> batched(pow2(plan.largest_vars), B256{});
  for (std::size_t i = 0; i < statement.words.size(); ++i) {
    // Powers start at lambda itself, not at 1. A shorter polynomial is stretched by repeating each
    // word, so it does not depend on the lowest variables, which are folded first.
    const B256 power = pow(lambda, i + 1);
    const std::size_t repeats = batched.size() / statement.words[i].size();
    for (std::size_t x = 0; x < batched.size(); ++x) batched[x] += power * statement.words[i][x / repeats];
  }

  std::vector<WholeLayer> layers;
  for (const FoldLayer& layer : plan.layers) {
    layers.emplace_back(plan, layer);
    for (const std::size_t member : layer.members) {
      // Each member is encoded in its own lane type, since the lane's width decides the leaf
      // bytes. Encoding the B128 copy would give other leaves and another root.
      with_lane_type(plan.entries[member].lane, [&]<class Lane>() {
        std::vector<Lane> words(statement.words[member].size());
        statement.sets[member].fill_words(0, std::span(words));
        layers.back().add_codeword_of(words);
      });
    }
    if (layer.kind != LayerKind::Round) outcome.first_roots.push_back(layers.back().commit(2));
  }

  EqTable eq = eq_table(statement.point);
  for (std::size_t variable = 0; variable < plan.largest_vars - plan.final_vars; ++variable) {
    // A round root is due after each full group of folded variables, before the next one is bound.
    // Variable 0 has none, as the first layers already commit that data. With arity 2, variable 2
    // goes to the first round layer and variable 4 to the second.
    if (variable != 0 && variable % a == 0) {
      WholeLayer& layer = layers[outcome.first_roots.size() + variable / a - 1];
      layer.add_codeword_of(std::vector(batched.begin(), batched.end()));
      transcript.absorb_bytes("fold_round_root", proof.layer_roots.emplace_back(layer.commit(4)));
    }
    // The round polynomial is sent as its value at 1 and its leading coefficient. Addition is also
    // subtraction in this field, so the sum of both halves is the slope of each factor.
    std::array<B256, 2> message{};
    for (std::size_t x = 0; x < batched.size(); x += 2) {
      message[0] += batched[x + 1] * eq[x + 1];
      message[1] += (batched[x] + batched[x + 1]) * (eq[x] + eq[x + 1]);
    }
    transcript.absorb_elements("fold_round", message);
    for (const B256& value : message) proof.round_values.push_back(to_tower(value));
    // The challenge must come after the message is absorbed, and both tables must fold by the same
    // value to stay aligned.
    const B256 r = transcript.challenge_element("fold_challenge");
    fold_table_in_place(batched, r);
    fold_table_in_place(eq, r);
  }
  proof.final_layer = to_tower(batched);
  transcript.absorb_elements("fold_final_layer", proof.final_layer);

  // Positions are drawn only after the final layer is absorbed, so they depend on all roots and
  // messages before them.
  const auto queries = transcript.sample_indices("fold_query", plan.num_queries, pow2(plan.layers[0].log_leaves));
  for (std::size_t i = 0; i < layers.size(); ++i) {
    proof.openings.push_back(layers[i].open(*queries, a * plan.layers[i].round));
  }
  return outcome;
}

void expect_plain_proof(const ProverConfig& config, const std::vector<PolynomialShape>& shapes) {
  const Statement statement = make_statement(config, shapes);
  const Outcome expected = prove_plainly(statement);
  // The proof must be the same for any split of the work, so a single worker and four are both
  // held to the oracle.
  for (const std::size_t workers : {1, 4}) {
    SCOPED_TRACE(testing::Message() << statement.point.size() << " variables, " << workers << " workers");
    const Outcome outcome = WorkerPool(workers).run([&] { return prove(statement); }).value();
    EXPECT_TRUE(outcome.first_roots == expected.first_roots);
    EXPECT_TRUE(outcome.proof.round_values == expected.proof.round_values);
    EXPECT_TRUE(outcome.proof.layer_roots == expected.proof.layer_roots);
    EXPECT_TRUE(outcome.proof.final_layer == expected.proof.final_layer);
    EXPECT_TRUE(outcome.proof.openings == expected.proof.openings);
  }
}

ProverConfig config(std::size_t queries, std::size_t rho, std::size_t a, std::size_t early_stop, bool hiding = false) {
  return {.num_queries = queries,
          .zero_knowledge = hiding,
          .log_inv_rate = rho,
          .fold_arity_log = a,
          .early_stop_vars = early_stop};
}

constexpr auto TRACE = PolynomialKind::Trace;
constexpr auto HELPER = PolynomialKind::Helper;

TEST(FoldProver, GivesThePlainProof) {
  // Every lane and leaf width, with blocks shorter than a leaf.
  expect_plain_proof(config(20, 2, 3, 2),
                     {{1, 9}, {6, 3, 0, TRACE, LaneKind::B64}, {2, 1}, {7, 1, 0, HELPER, LaneKind::B128}});
  // Masks, and rounds that are split over the workers.
  expect_plain_proof(config(8, 1, 1, 3, true), {{11, 3, 1}, {6, 1, 1, HELPER}});
  // A single fold round that leaves no variable, beside a polynomial of one word.
  expect_plain_proof(config(40, 2, 4, 3), {{2, 2}, {0, 0}});
  // With no queries, every layer opens an empty set of positions.
  expect_plain_proof(config(0, 1, 2, 3), {{5, 2}});
}

// Both kinds of layer have more than 2^16 leaves, so their trees are stored in part; the first member is a large one.
TEST(HeavyFoldProver, GivesThePlainProofFromPartlyStoredTrees) {
  // The largest polynomial has 20 variables. At arity 2 and rate 2^-2 the first layers have 2^20
  // leaves and the first round layer 2^18.
  expect_plain_proof(config(148, 2, 2, 6), {{16, 4, 0, TRACE, LaneKind::B128}, {15, 4}, {9, 2, 0, HELPER}});
}

TEST(FoldProver, EndsOnCancellationAndOnSetsThatDoNotMatchThePlan) {
  Statement statement = make_statement(config(8, 1, 2, 3), {{{5, 2}, {4, 2}}});
  const std::atomic<std::uint8_t> raised = 1;
  EXPECT_TRUE(is_cancellation(prove(statement, CancelFlag(&raised)).error()));
  // The commit runs to its end here, so this cancellation must come from prove_fold.
  EXPECT_TRUE(is_cancellation(prove(statement, {}, CancelFlag(&raised)).error()));

  // The second polynomial has 6 variables and now gets the words of the first, which has 7. Its
  // partial evaluations double from 2 to 4 while its set still fits the plan.
  statement.words[1] = statement.words[0];
  EXPECT_EQ(prove(statement).error().text(), "Invariant violation: fo05");
  // Both mismatches are present now, and the one in the sets is reported.
  statement.sets[1] = statement.sets[0];
  EXPECT_EQ(prove(statement).error().text(), "Invariant violation: fo08");
}

}  // namespace
}  // namespace zorvek
