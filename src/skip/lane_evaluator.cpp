/*
 * Evaluates groups of products of sources on cosets, block after block, and adds their weighted
 * values to the output. Construction resolves the factors to slots and value pointers, so the work
 * on a block needs no look-ups. For a block the sources are loaded once; then each target's
 * batches extend the factors that are new on the coset and write one run of values a group. These
 * runs wait with their weights until the next batch would not fit, and `flush` must follow the
 * last block to add the remainder.
 */
#include "skip/lane_evaluator.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "base/secret.h"
#include "skip/lane_runs.h"
#include "skip/weighted_sums.h"

namespace zorvek {
namespace {

// The sums of as many groups as fit this much memory are weighed together.
constexpr std::size_t BATCH_BYTES = std::size_t{256} << 10;

// Weighing has a fixed cost, so the sums of a target with few groups wait for those of further blocks. The targets of
// an evaluator share this much memory for that.
constexpr std::size_t WAITING_BYTES = std::size_t{512} << 10;

std::vector<SourceIndex> factors_of(const SkipTasks& tasks, const SkipWorkPlan& work) {
  std::vector<SourceIndex> factors;
  for (const auto& [target, groups] : tasks) {
    for (const std::size_t group : groups) {
      for (const SkipTerm& term : work.groups[group].terms) {
        factors.insert(factors.end(), term.factors.begin(), term.factors.end());
      }
    }
  }
  return factors;
}

// The batches hold pointers into `sources_` and `ones_`, so those buffers must neither move nor be
// resized once the constructor has run.
template <class F>
class LaneSkipEvaluator final : public LaneEvaluator {
 public:
  LaneSkipEvaluator(const SkipTasks& tasks, const SkipWorkPlan& work, const CosetTables& tables, std::size_t blocks)
      : points_(work.plan.block_size()),
        sources_(work, tables, factors_of(tasks, work)),
        ones_(points_, F::one()),
        product_(points_) {
    std::vector<bool> extended;  // by slot: whether an earlier term has had it evaluated on the current coset
    for (const auto& [target, groups] : tasks) {
      // Targets on the same coset share what has been extended, so they have to be adjacent in
      // `tasks`, and `add_block` has to visit them in that same order.
      if (!targets_.empty() && targets_.back().coset != target.coset) extended.clear();
      // Equal batches, since a short last one would be the dearest a group.
      const std::size_t group_bytes = points_ * sizeof(F);
      // For 128 points of B128 a group takes 2 KiB, so 128 groups fit a batch. 130 groups need two
      // batches, and they get 65 each instead of 128 and 2. A target must have at least one group,
      // or the divisor is zero.
      const std::size_t batch_size = div_ceil(groups.size(), div_ceil(groups.size() * group_bytes, BATCH_BYTES));
      const std::size_t room = std::min(BATCH_BYTES, WAITING_BYTES / tasks.size()) / group_bytes;
      // Room for at least one batch, and for no more than all blocks can bring. With 2 KiB a group
      // and four targets the share is 64 groups; a target of 3 groups over 10 blocks takes 30, and
      // its sums are weighed once at the end.
      const std::size_t capacity = std::max(batch_size, std::min(room, groups.size() * blocks));
      targets_.push_back({.coset = target.coset,
                          .offset = target.offset,
                          .is_plain = target.offset >= skip_value_buffer_len(work.plan),
                          .values = SecretVector<F>(capacity * points_)});
      std::vector<Batch>& batches = targets_.back().batches;
      for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i % batch_size == 0) batches.emplace_back();
        append_group(batches.back(), work.groups[groups[i]], extended);
      }
    }
  }

  void add_block(std::size_t block, const B256& high, std::span<B256> sums) override {
    sources_.load(block);
    const B256Multiplier times_high(high);
    for (Target& target : targets_) {
      for (const Batch& batch : target.batches) {
        // Weighing empties the target, and since its capacity is at least one batch, the new batch
        // then fits.
        if ((target.weights.size() + batch.weights.size()) * points_ > target.values.size()) weigh(target, sums);
        evaluate(batch, target.coset, std::span(target.values).subspan(target.weights.size() * points_));
        // `high` differs between blocks whose groups wait together, so it goes into the weight
        // now. The weights are appended after `evaluate`, because their number is what tells where
        // the new values begin.
        for (const B256& weight : batch.weights)
          target.weights.push_back(target.is_plain ? weight : times_high * weight);
      }
    }
  }

  void flush(std::span<B256> sums) override {
    for (Target& target : targets_) weigh(target, sums);
  }

 private:
  struct Term {
    F coefficient;
    std::size_t group;  // within the batch
    std::size_t factor_count;
  };

  // Groups with one target.
  struct Batch {
    std::vector<std::size_t> new_factors;  // the slots that no earlier batch has evaluated on this coset
    std::vector<B256> weights;             // one a group
    std::vector<Term> terms;
    std::vector<const F*> factors;  // the values of the factors, term after term; a constant has the factor 1
  };

  struct Target {
    std::size_t coset;
    std::size_t offset;
    bool is_plain;
    std::vector<Batch> batches{};
    std::vector<B256> weights{};  // of the groups that wait
    SecretVector<F> values;       // theirs, point by point, and room for more
  };

  void evaluate(const Batch& batch, std::size_t coset, std::span<F> values) {
    // Factors that an earlier batch or target has extended on this coset are still in place for
    // this block.
    for (const std::size_t slot : batch.new_factors) sources_.extend(slot, coset);
    // The space may hold sums that have already been weighed, and the terms below add to what they
    // find.
    std::ranges::fill(values.first(batch.weights.size() * points_), F::zero());
    const F* const* factors = batch.factors.data();
    for (const Term& term : batch.terms) {
      // The factor pointers of all terms lie in one list, so each term takes its count from the
      // front and moves the pointer on.
      add_term(values.subspan(term.group * points_, points_), term.coefficient, {factors, term.factor_count});
      factors += term.factor_count;
    }
  }

  void weigh(Target& target, std::span<B256> sums) const {
    add_weighted_sums<F>(target.weights, std::span(target.values).first(target.weights.size() * points_),
                         sums.subspan(target.offset, points_));
    // Dropping the weights is enough to free the space, as `evaluate` clears the values it is
    // about to use.
    target.weights.clear();
  }

  void append_group(Batch& batch, const SkipTermGroup& group, std::vector<bool>& extended) const {
    for (const SkipTerm& term : group.terms) {
      batch.terms.push_back({.coefficient = LaneRuns<F>::narrow(term.coefficient),
                             .group = batch.weights.size(),
                             .factor_count = std::max<std::size_t>(term.factors.size(), 1)});
      // With a run of ones as its factor, a constant term needs no special case in `add_term`.
      if (term.factors.empty()) batch.factors.push_back(ones_.data());
      for (const SourceIndex factor : term.factors) {
        const std::size_t slot = sources_.slot_of(factor);
        batch.factors.push_back(sources_.values(slot));
        if (slot >= extended.size()) extended.resize(slot + 1);
        // A factor that occurs twice, as in a square, is listed twice among the factors but
        // extended once.
        if (!extended[slot]) batch.new_factors.push_back(slot);
        extended[slot] = true;
      }
    }
    batch.weights.push_back(group.weight);
  }

  // A single factor is read where it lies. For f g h, `product_` first gets f g and is then
  // multiplied by h in place, so the shared values of the factors are never overwritten.
  void add_term(std::span<F> sum, const F& coefficient, std::span<const F* const> factors) {
    const F* value = factors.front();
    for (const F* factor : factors.subspan(1)) {
      LaneRuns<F>::multiply(product_, value, factor);
      value = product_.data();
    }
    LaneRuns<F>::add_scaled(sum, coefficient, value);
  }

  std::size_t points_;
  BlockSources<F> sources_;
  std::vector<F> ones_;
  std::vector<Target> targets_;
  SecretVector<F> product_;
};

}  // namespace

std::unique_ptr<LaneEvaluator> make_lane_evaluator(std::size_t width, const SkipTasks& tasks, const SkipWorkPlan& work,
                                                   const CosetTables& tables, std::size_t blocks) {
  switch (width) {
    case B8::BITS:
      return std::make_unique<LaneSkipEvaluator<B8>>(tasks, work, tables, blocks);
    case B16::BITS:
      return std::make_unique<LaneSkipEvaluator<B16>>(tasks, work, tables, blocks);
    case B32::BITS:
      return std::make_unique<LaneSkipEvaluator<B32>>(tasks, work, tables, blocks);
    case B64::BITS:
      return std::make_unique<LaneSkipEvaluator<B64>>(tasks, work, tables, blocks);
    case B128::BITS:
      return std::make_unique<LaneSkipEvaluator<B128>>(tasks, work, tables, blocks);
    // Any width not listed above falls to B256, not just 256 itself.
    default:
      return std::make_unique<LaneSkipEvaluator<B256>>(tasks, work, tables, blocks);
  }
}

}  // namespace zorvek
