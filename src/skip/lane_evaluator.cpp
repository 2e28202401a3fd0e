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

template <class F>
class LaneSkipEvaluator final : public SkipBlockEvaluator {
 public:
  LaneSkipEvaluator(const SkipTasks& tasks, const SkipWorkPlan& work, const CosetTables& tables)
      : points_(work.plan.block_size()),
        sources_(work, tables, factors_of(tasks, work)),
        ones_(points_, F::one()),
        product_(points_) {
    std::vector<bool> extended;  // by slot: whether an earlier term has had it evaluated on the current coset
    for (const auto& [target, groups] : tasks) {
      if (!batches_.empty() && batches_.back().target.coset != target.coset) extended.clear();
      // Equal batches, since a short last one would be the dearest a group.
      const std::size_t batch_count = div_ceil(groups.size() * points_ * sizeof(F), BATCH_BYTES);
      const std::size_t batch_size = div_ceil(groups.size(), batch_count);
      sums_.resize(std::max(sums_.size(), batch_size * points_));
      for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i % batch_size == 0) batches_.push_back({.target = target});
        append_group(batches_.back(), work.groups[groups[i]], extended);
      }
    }
  }

  void evaluate(std::size_t block, std::span<B256> out) override {
    sources_.load(block);
    for (const Batch& batch : batches_) {
      for (const std::size_t slot : batch.new_factors) sources_.extend(slot, batch.target.coset);
      const std::span<F> sums = std::span(sums_).first(batch.weights.size() * points_);
      std::ranges::fill(sums, F::zero());
      const F* const* factors = batch.factors.data();
      for (const Term& term : batch.terms) {
        add_term(sums.subspan(term.group * points_, points_), term.coefficient, {factors, term.factor_count});
        factors += term.factor_count;
      }
      add_weighted_sums<F>(batch.weights, sums, out.subspan(batch.target.offset, points_));
    }
  }

 private:
  struct Term {
    F coefficient;
    std::size_t group;  // within the batch
    std::size_t factor_count;
  };

  // Groups with one target.
  struct Batch {
    CosetTarget target;
    std::vector<std::size_t> new_factors;  // the slots that no earlier batch has evaluated on this coset
    std::vector<B256> weights;             // one a group
    std::vector<Term> terms;
    std::vector<const F*> factors;  // the values of the factors, term after term; a constant has the factor 1
  };

  void append_group(Batch& batch, const SkipTermGroup& group, std::vector<bool>& extended) const {
    for (const SkipTerm& term : group.terms) {
      batch.terms.push_back({.coefficient = LaneRuns<F>::narrow(term.coefficient),
                             .group = batch.weights.size(),
                             .factor_count = std::max<std::size_t>(term.factors.size(), 1)});
      if (term.factors.empty()) batch.factors.push_back(ones_.data());
      for (const SourceIndex factor : term.factors) {
        const std::size_t slot = sources_.slot_of(factor);
        batch.factors.push_back(sources_.values(slot));
        if (slot >= extended.size()) extended.resize(slot + 1);
        if (!extended[slot]) batch.new_factors.push_back(slot);
        extended[slot] = true;
      }
    }
    batch.weights.push_back(group.weight);
  }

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
  std::vector<Batch> batches_;
  SecretVector<F> product_;
  SecretVector<F> sums_;
};

}  // namespace

std::unique_ptr<SkipBlockEvaluator> make_lane_evaluator(std::size_t width, const SkipTasks& tasks,
                                                        const SkipWorkPlan& work, const CosetTables& tables) {
  switch (width) {
    case B8::BITS:
      return std::make_unique<LaneSkipEvaluator<B8>>(tasks, work, tables);
    case B16::BITS:
      return std::make_unique<LaneSkipEvaluator<B16>>(tasks, work, tables);
    case B32::BITS:
      return std::make_unique<LaneSkipEvaluator<B32>>(tasks, work, tables);
    case B64::BITS:
      return std::make_unique<LaneSkipEvaluator<B64>>(tasks, work, tables);
    case B128::BITS:
      return std::make_unique<LaneSkipEvaluator<B128>>(tasks, work, tables);
    default:
      return std::make_unique<LaneSkipEvaluator<B256>>(tasks, work, tables);
  }
}

}  // namespace zorvek
