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

std::size_t output_len(const SkipPlan& plan) {
  const SkipValueRegion last = plain_value_region(plan, plan.m);
  return last.start + last.size;
}

// One worker's evaluators, and its sums over the blocks that it has seen.
class SkipWorkerState {
 public:
  SkipWorkerState(const SkipRound& round, std::size_t blocks)
      : round_(round),
        kernel_values_(round.kernels.empty() ? 0 : skip_value_buffer_len(round.work.plan), B256::zero()),
        sums_(output_len(round.work.plan), B256::zero()) {
    for (const SkipKernel& kernel : round.kernels) {
      kernels_.push_back(kernel.evaluator->prepare(round.work.sources, round.domain));
    }
    for (const auto& [width, tasks] : round.work.lane_tasks) {
      lanes_.push_back(make_lane_evaluator(width, tasks, round.work, round.tables, blocks));
    }
  }

  void add_block(std::size_t block, const B256& high) {
    for (const auto& kernel : kernels_) kernel->evaluate(block, kernel_values_);
    const B256Multiplier weight(high);
    for (std::size_t i = 0; i < kernel_values_.size(); ++i) {
      sums_[i] += weight * std::exchange(kernel_values_[i], B256::zero());
    }

    for (const auto& lane : lanes_) lane->add_block(block, high, sums_);
    const SkipWorkPlan& work = round_.work;
    if (const auto local = work.local_tasks.find(block); local != work.local_tasks.end()) {
      const auto lane = make_lane_evaluator(B256::BITS, local->second, work, round_.tables, 1);
      lane->add_block(block, high, sums_);
      lane->flush(sums_);
    }
  }

  std::vector<B256> finish() && {
    for (const auto& lane : lanes_) lane->flush(sums_);
    return std::move(sums_);
  }

 private:
  const SkipRound& round_;
  std::vector<std::unique_ptr<SkipBlockEvaluator>> kernels_;
  std::vector<std::unique_ptr<LaneEvaluator>> lanes_;
  std::vector<B256> kernel_values_;  // emptied after each block
  std::vector<B256> sums_;           // sum_d high[d] G_d, then sum_d P_d
};

Result<std::vector<B256>> sum_blocks(const SkipRound& round, std::span<const B256> high, CancelFlag cancel) {
  std::vector<std::unique_ptr<SkipWorkerState>> workers(worker_count());
  ZORVEK_TRY(try_parallel_for_each(high.size(), [&](std::size_t block) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    std::unique_ptr<SkipWorkerState>& worker = workers[worker_index()];
    if (!worker) worker = std::make_unique<SkipWorkerState>(round, high.size());
    worker->add_block(block, high[block]);
    return {};
  }));
  std::erase(workers, nullptr);
  return parallel_sum(workers.size(), 1, [&](std::size_t begin, std::size_t end) {
    std::vector<B256> sums(output_len(round.work.plan), B256::zero());
    for (std::size_t w = begin; w < end; ++w) {
      const std::vector<B256> share = std::move(*workers[w]).finish();
      for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += share[i];
    }
    return sums;
  });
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
