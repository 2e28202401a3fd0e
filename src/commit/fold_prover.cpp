#include "commit/fold_prover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/bits.h"
#include "commit/column_commitment.h"
#include "commit/fold_layer.h"
#include "field/sequences.h"
#include "field/tower.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

constexpr std::size_t MIN_PAIRS_IN_TASK = 1024;
constexpr std::size_t MESSAGE_PIECE = 128;  // values of the first message that are summed at a time

Result<void> check_input(const FoldPlan& plan, const FoldInput& input) {
  const std::size_t entries = plan.entries.size();
  const std::size_t first_layers = plan.layers.size() - (plan.fold_rounds() - 1);
  bool matches = input.sources.size() == entries && input.partial_evals.size() == entries &&
                 input.point.size() == plan.largest_vars && input.group_trees.size() == first_layers &&
                 input.suffix_eq.size() == pow2(plan.largest_vars - plan.fold_arity_log);
  for (std::size_t i = 0; matches && i < entries; ++i) {
    const FoldPlanEntry& entry = plan.entries[i];
    matches = entry.describes(input.sources[i]) && input.partial_evals[i].size() == pow2(entry.leaf_log);
  }
  if (!matches) return invariant_violation("fo05");
  return {};
}

// Replaces every pair of the table by combine(even, odd). The table changes places with `spare`, so one spare buffer
// serves every round.
template <class Combine>
void halve(Buffer<B256>& table, Buffer<B256>& spare, const Combine& combine) {
  spare.resize(table.size() / 2);
  parallel_for(spare.size(), MIN_PAIRS_IN_TASK, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) spare[k] = combine(table[2 * k], table[2 * k + 1]);
  });
  table.swap(spare);
}

// sums[j] += the sum over k of weights[k] W[(first + j) weights.size() + k].
void accumulate_weighted_rows(const ColumnSourceSet& set, std::span<const B256> weights, std::size_t first,
                              std::span<MixedAccumulator> sums) {
  const std::size_t width = weights.size();
  if (first * width >= set.live_words()) return;
  std::array<B128, MESSAGE_PIECE << MAX_FOLD_ARITY_LOG> words;
  set.fill_words(first * width, std::span(words).first(sums.size() * width));
  for (std::size_t j = 0; j < sums.size(); ++j) {
    MixedAccumulator sum = sums[j];
    for (std::size_t k = 0; k < width; ++k) sum.add_product(words[j * width + k], weights[k]);
    sums[j] = sum;
  }
}

class FoldProver {
 public:
  FoldProver(const FoldPlan& plan, FoldInput input, Transcript& transcript, CancelFlag cancel)
      : plan_(plan), input_(std::move(input)), transcript_(transcript), cancel_(cancel) {}

  Result<FoldProof> prove() && {
    const B256 lambda = transcript_.challenge_element("fold_lambda");
    powers_ = geometric_sequence(lambda, lambda, plan_.entries.size());

    // The first fold round needs only the partial evaluations, so the batched polynomial is never built.
    values_ = batched_partial_evals();
    weights_ = eq_table(input_.point.first(plan_.fold_arity_log));
    ZORVEK_TRY(fold_round());
    values_ = ZORVEK_TRY(first_message());
    weights_ = std::move(input_.suffix_eq);

    for (const FoldLayer& layer : std::span(plan_.layers).subspan(input_.group_trees.size())) {
      round_layers_.push_back(ZORVEK_TRY(commit_fold_layer(plan_, layer, values_, cancel_)));
      proof_.layer_roots.push_back(round_layers_.back().layer_tree.root());
      transcript_.absorb_bytes("fold_round_root", proof_.layer_roots.back());
      ZORVEK_TRY(fold_round());
    }

    proof_.final_layer = to_tower(values_);
    transcript_.absorb_elements("fold_final_layer", proof_.final_layer);

    const std::uint64_t first_leaves = pow2(plan_.largest_vars - plan_.fold_arity_log + plan_.log_inv_rate);
    const auto queries = ZORVEK_TRY(transcript_.sample_indices("fold_query", plan_.num_queries, first_leaves, cancel_));
    ZORVEK_TRY(open_layers(queries));
    return std::move(proof_);
  }

 private:
  // The batched polynomial at (the bits of y, z[a .. c)), for y < 2^a.
  Buffer<B256> batched_partial_evals() const {
    Buffer<B256> values(pow2(plan_.fold_arity_log), B256{});
    for (std::size_t i = 0; i < plan_.entries.size(); ++i) {
      const std::size_t unused_vars = plan_.fold_arity_log - plan_.entries[i].leaf_log;
      for (std::size_t y = 0; y < values.size(); ++y)
        values[y] += powers_[i] * input_.partial_evals[i][y >> unused_vars];
    }
    return values;
  }

  // The batched polynomial at (the first a challenges, the bits of j), for j < 2^(c - a), straight from the sources.
  Result<Buffer<B256>> first_message() const {
    std::vector<EqTable> leaf_weights;
    leaf_weights.reserve(plan_.entries.size());
    for (std::size_t i = 0; i < plan_.entries.size(); ++i) {
      leaf_weights.push_back(eq_table(std::span(challenges_).last(plan_.entries[i].leaf_log), powers_[i]));
    }
    Buffer<B256> message(pow2(plan_.largest_vars - plan_.fold_arity_log));
    ZORVEK_TRY(try_parallel_for(message.size(), MESSAGE_PIECE, [&](std::size_t begin, std::size_t end) {
      std::array<MixedAccumulator, MESSAGE_PIECE> sums;
      for (std::size_t i = 0; i < plan_.entries.size(); ++i) {
        accumulate_weighted_rows(input_.sources[i], leaf_weights[i], begin, std::span(sums).first(end - begin));
      }
      for (std::size_t j = begin; j < end; ++j) message[j] = sums[j - begin].reduce();
      return cancel_.poll();
    }));
    return message;
  }

  // Binds the next a variables. Summing the pairs of an equality table takes its lowest coordinate z_k out, and the
  // factor eq(z_k, r) that binding would leave in every entry is kept once, in `scale_`.
  Result<void> fold_round() {
    for (std::size_t step = 0; step < plan_.fold_arity_log; ++step) {
      ZORVEK_TRY(cancel_.poll());
      const auto [at_one, leading] = product_round_sums(values_, weights_);
      const B256 r = absorb_fold_round(scale_ * at_one, scale_ * leading);
      const B256Multiplier times_r(r);
      halve(values_, spare_, [&](const B256& even, const B256& odd) { return even + times_r * (even + odd); });
      halve(weights_, spare_, [](const B256& even, const B256& odd) { return even + odd; });
      scale_ *= B256::one() + input_.point[challenges_.size()] + r;
      challenges_.push_back(r);
    }
    return {};
  }

  B256 absorb_fold_round(const B256& at_one, const B256& leading) {
    const std::array values{to_tower(at_one), to_tower(leading)};
    transcript_.absorb_elements("fold_round", values);
    proof_.round_values.insert(proof_.round_values.end(), values.begin(), values.end());
    return transcript_.challenge_element("fold_challenge");
  }

  // The round layers go first, so that their codewords are released before the first layers are regenerated.
  Result<void> open_layers(std::span<const std::uint64_t> queries) {
    const std::size_t first_layers = input_.group_trees.size();
    proof_.openings.resize(plan_.layers.size());
    for (std::size_t i = first_layers; i < plan_.layers.size(); ++i) {
      ZORVEK_TRY(cancel_.poll());
      std::vector<std::uint64_t> positions(queries.begin(), queries.end());
      for (std::uint64_t& position : positions) position >>= plan_.fold_arity_log * plan_.layers[i].round;
      proof_.openings[i] = ZORVEK_TRY(open_fold_layer(plan_, round_layers_[i - first_layers], positions));
    }
    round_layers_.clear();

    for (std::size_t i = 0; i < first_layers; ++i) {
      ZORVEK_TRY(cancel_.poll());
      const FoldLayer& layer = plan_.layers[i];
      const auto sets = ZORVEK_TRY(FoldPool::polynomial_pieces(layer, input_.sources, 0));
      proof_.openings[i] =
          ZORVEK_TRY(open_committed_group(plan_, layer, sets, *input_.group_trees[i], queries, cancel_));
    }
    return {};
  }

  const FoldPlan& plan_;
  FoldInput input_;
  Transcript& transcript_;
  CancelFlag cancel_;

  std::vector<B256> powers_;  // lambda^(i+1), for entry i
  std::vector<B256> challenges_;
  // The claim is scale_ times the inner product of values_ and weights_, an equality table.
  Buffer<B256> values_;
  Buffer<B256> weights_;
  B256 scale_ = B256::one();
  Buffer<B256> spare_;
  std::vector<CommittedFoldLayer> round_layers_;
  FoldProof proof_;
};

}  // namespace

Result<FoldProof> prove_fold(const FoldPool& pool, FoldInput input, Transcript& transcript, CancelFlag cancel) {
  ZORVEK_TRY(check_input(pool.plan, input));
  return FoldProver(pool.plan, std::move(input), transcript, cancel).prove();
}

}  // namespace zorvek
