// The equality factor of row d 2^k + v is low[v] high[d], so with G_d the sum of the constraints over block d and P_d
// that of the plain terms,
//
//   R(X) = low(X) * sum_d high[d] G_d(X) + sum_d P_d(X).
//
// The blocks deliver G_d and P_d split by degree, each share on just the cosets that determine it. The sums over the
// blocks are extended to the whole domain once, at the end.
#include "skip/skip_round.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/parallel.h"
#include "poly/eq_table.h"
#include "skip/lane_evaluator.h"
#include "skip/work_plan.h"

namespace zorvek {
namespace {

// What the workers share.
struct SkipRound {
  const SkipDomain& domain;
  std::span<const SkipKernel> kernels;
  SkipWorkPlan work;
  CosetTables tables;
};

std::size_t end_of(const SkipValueRegion& region) { return region.start + region.size; }

std::size_t output_len(const SkipPlan& plan) { return end_of(plain_value_region(plan, plan.m)); }

// One worker's evaluators, and its sums over the blocks that it has seen.
class SkipWorkerState {
 public:
  explicit SkipWorkerState(const SkipRound& round)
      : round_(round),
        out_(output_len(round.work.plan), B256::zero()),
        constraint_sums_(end_of(skip_value_region(round.work.plan, round.work.constraint_degree)), B256::zero()) {
    for (const SkipKernel& kernel : round.kernels) {
      kernels_.push_back(kernel.evaluator->prepare(round.work.sources, round.domain));
    }
    for (const auto& [width, tasks] : round.work.lane_tasks) {
      lanes_.push_back(make_lane_evaluator(width, tasks, round.work, round.tables));
    }
  }

  void add_block(std::size_t block, const B256& high) {
    const SkipWorkPlan& work = round_.work;
    for (const auto& kernel : kernels_) kernel->evaluate(block, std::span(out_).first(constraint_sums_.size()));
    for (const auto& lane : lanes_) lane->evaluate(block, out_);
    if (const auto local = work.local_tasks.find(block); local != work.local_tasks.end()) {
      make_lane_evaluator(B256::BITS, local->second, work, round_.tables)->evaluate(block, out_);
    }
    const B256Multiplier weight(high);
    for (std::size_t i = 0; i < constraint_sums_.size(); ++i) {
      constraint_sums_[i] += weight * std::exchange(out_[i], B256::zero());
    }
  }

  // `sums` is laid out like a block's output.
  void add_to(std::span<B256> sums) const {
    for (std::size_t i = 0; i < constraint_sums_.size(); ++i) sums[i] += constraint_sums_[i];
    for (std::size_t i = 0; i < out_.size(); ++i) sums[i] += out_[i];
  }

 private:
  const SkipRound& round_;
  std::vector<std::unique_ptr<SkipBlockEvaluator>> kernels_;
  std::vector<std::unique_ptr<SkipBlockEvaluator>> lanes_;
  std::vector<B256> out_;              // the constraints' regions are emptied after each block; the plain ones grow
  std::vector<B256> constraint_sums_;  // sum_d high[d] G_d
};

Result<std::vector<B256>> sum_blocks(const SkipRound& round, std::span<const B256> high, CancelFlag cancel) {
  std::vector<std::unique_ptr<SkipWorkerState>> workers(worker_count());
  ZORVEK_TRY(try_parallel_for_each(high.size(), [&](std::size_t block) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    std::unique_ptr<SkipWorkerState>& worker = workers[worker_index()];
    if (!worker) worker = std::make_unique<SkipWorkerState>(round);
    worker->add_block(block, high[block]);
    return {};
  }));
  std::vector<B256> sums(output_len(round.work.plan), B256::zero());
  for (const auto& worker : workers) {
    if (worker) worker->add_to(sums);
  }
  return sums;
}

// Adds to `total` the polynomial of degree below degree * 2^k that has the values `known` on the last of its first
// `degree` cosets, and is zero on those before.
void add_extension(const SkipDomain& domain, std::span<const B256> known, std::size_t degree, std::span<B256> total) {
  std::vector<B256> values(total.size(), B256::zero());
  std::ranges::copy(known, &values[(degree << domain.plan().k) - known.size()]);
  domain.extend(values, degree);
  for (std::size_t i = 0; i < total.size(); ++i) total[i] += values[i];
}

std::vector<B256> round_values(const SkipDomain& domain, std::span<const B256> sums, std::span<const B256> low) {
  const SkipPlan& plan = domain.plan();
  const auto share = [&](const SkipValueRegion& region) { return sums.subspan(region.start, region.size); };

  std::vector<B256> equality(plan.domain_size(), B256::zero());
  std::vector<B256> constraints = equality;
  std::vector<B256> values = equality;
  add_extension(domain, low, 1, equality);
  for (std::size_t degree = 1; degree <= plan.m; ++degree) {
    if (degree > 1) add_extension(domain, share(skip_value_region(plan, degree)), degree, constraints);
    add_extension(domain, share(plain_value_region(plan, degree)), degree, values);
  }
  for (std::size_t i = 0; i < values.size(); ++i) values[i] += equality[i] * constraints[i];
  return values;
}

}  // namespace

Result<std::vector<B256>> prove_skip_rounds(const LoweredConstraints& lowered, const SkipDomain& domain,
                                            std::span<const SkipKernel> kernels, CancelFlag cancel) {
  const SkipPlan& plan = domain.plan();
  if (plan.k > lowered.num_vars) return invariant_violation("ss03");
  const std::span<const B256> point = lowered.eq_point;

  std::vector<SkipKernel> matching;
  for (const SkipKernel& kernel : kernels) {
    if (kernel.evaluator != nullptr && kernel.evaluator->matches(lowered.sources, plan)) matching.push_back(kernel);
  }
  const SkipRound round{.domain = domain,
                        .kernels = matching,
                        .work = SkipWorkPlan(lowered, plan, matching),
                        .tables = CosetTables(plan)};
  const std::vector<B256> sums = ZORVEK_TRY(sum_blocks(round, eq_table(point.subspan(plan.k)), cancel));
  return round_values(domain, sums, eq_table(point.first(plan.k)));
}

}  // namespace zorvek
