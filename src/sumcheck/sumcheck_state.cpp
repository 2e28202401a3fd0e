#include "sumcheck/sumcheck_state.h"

#include <algorithm>
#include <bit>

#include "base/bits.h"
#include "base/check.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

// A block of pairs should stay in the second-level cache, but a wide table still reads two cache lines a column.
constexpr std::size_t BLOCK_BYTES = std::size_t{256} << 10;
constexpr std::size_t MIN_BLOCK_PAIRS = 2;
constexpr std::size_t MAX_BLOCK_PAIRS = 64;

// A parallel task is worth starting for this many source values, or for this many single-row terms.
constexpr std::size_t ROUND_CHUNK_WORK = 8192;
constexpr std::size_t SINGLE_ROW_CHUNK = 64;

std::size_t block_pairs_for(std::size_t sources) {
  return std::clamp(std::bit_floor(BLOCK_BYTES / (sources * sizeof(RowPair))), MIN_BLOCK_PAIRS, MAX_BLOCK_PAIRS);
}

}  // namespace

SumcheckState::SumcheckState(const LoweredConstraints& lowered, std::size_t m,
                             std::span<const std::unique_ptr<InlineKernel>> kernels)
    : m_(m),
      plan_(lowered, kernels),
      sources_(lowered.sources, lowered.num_vars),
      block_pairs_(block_pairs_for(lowered.sources.size())) {
  ZORVEK_CHECK(m >= 1 && m < MAX_ROUND_POINTS && lowered.degree() <= m, "a term exceeds the table's degree bound");
}

SecretVector<B256> SumcheckState::round_values(const B256& claim) {
  ZORVEK_CHECK(remaining_variables() > 0, "a sumcheck round needs a free variable");
  const auto& eq = *std::get<PolyVariant>(sources_[EQ_SOURCE]).as<PolyVariant::EqIndicator>();
  const B256 z = eq.point[0];
  const bool is_first_round = sources_.bound_variables() == 0;
  // With z = 1 the claim does not involve A(0).
  const std::size_t first_point = is_first_round ? 2 : (z.is_one() ? 0 : 1);

  const std::vector<Task> tasks = tasks_from(first_point);
  std::vector<Values> shares = evaluate_shares(tasks, eq_table_parallel(std::span(eq.point).subspan(1)));
  Values a{};
  Values p = single_row_values();
  for (const Task& task : tasks) {
    const bool eq_weighted = plan_.shares[task.share].eq_weighted;
    if (task.first_point == 0) extend(shares[task.share], task.end_point);
    for (std::size_t j = eq_weighted ? first_point : 0; j <= m_; ++j) (eq_weighted ? a : p)[j] += shares[task.share][j];
  }

  for (B256& value : a) value *= eq.scale;
  if (first_point == 1) a[0] = (claim + z * a[1] + p[0] + p[1]) * inverse(B256::one() + z);
  extend(a, plan_.eq_degree + 1);

  SecretVector<B256> s(m_ + 1);
  for (std::size_t j = 0; j <= m_; ++j) s[j] = (B256::one() + z + round_points()[j]) * a[j] + p[j];
  if (!is_first_round) s[0] = claim + s[1];
  return s;
}

// A share of degree d is known from the points 0 .. d. An eq-weighted one may instead be evaluated at just the points
// that A needs, first_point .. eq_degree, and is unless those are more.
std::vector<SumcheckState::Task> SumcheckState::tasks_from(std::size_t first_point) const {
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < plan_.shares.size(); ++i) {
    const RoundShare& share = plan_.shares[i];
    if (!share.eq_weighted || share.degree + first_point < plan_.eq_degree) {
      tasks.push_back({.share = i, .first_point = 0, .end_point = share.degree + 1});
    } else if (first_point <= plan_.eq_degree) {
      tasks.push_back({.share = i, .first_point = first_point, .end_point = plan_.eq_degree + 1});
    }
  }
  return tasks;
}

// The sum over all pairs of each share, by share: through its kernel's transform where that matches, else pair by pair.
std::vector<SumcheckState::Values> SumcheckState::evaluate_shares(std::span<const Task> tasks,
                                                                  std::span<const B256> pair_weights) {
  std::vector<Values> shares(plan_.shares.size(), Values{});
  std::vector<Task> pair_tasks;
  std::vector<SourceIndex> wanted;
  for (const Task& task : tasks) {
    const InlineKernel& kernel = *plan_.shares[task.share].kernel;
    if (kernel.matches(sources_)) {
      kernel.transform({.sources = sources_, .pair_weights = pair_weights, .first_point = task.first_point},
                       std::span(shares[task.share]).first(task.end_point));
    } else {
      pair_tasks.push_back(task);
      wanted.insert(wanted.end(), kernel.columns().begin(), kernel.columns().end());
    }
  }
  if (pair_tasks.empty()) return shares;

  const SourceSelection selection = sources_.select(wanted);
  scratches_.resize(worker_count());
  const std::size_t min_blocks = div_ceil(ROUND_CHUNK_WORK, (wanted.size() + 1) * block_pairs_);
  const std::vector<B256> sums =
      parallel_sum(pair_weights.size(), min_blocks * block_pairs_, [&](std::size_t begin, std::size_t end) {
        return evaluate_pairs(pair_tasks, selection, pair_weights, begin, end);
      });
  for (std::size_t i = 0; i < pair_tasks.size(); ++i) {
    std::copy_n(&sums[i * MAX_ROUND_POINTS], MAX_ROUND_POINTS, shares[pair_tasks[i].share].begin());
  }
  return shares;
}

// Entry i * MAX_ROUND_POINTS + j is task i at point j, summed over the pairs [first_pair, end_pair).
std::vector<B256> SumcheckState::evaluate_pairs(std::span<const Task> tasks, const SourceSelection& selection,
                                                std::span<const B256> pair_weights, std::size_t first_pair,
                                                std::size_t end_pair) {
  const std::size_t width = sources_.size();
  RoundScratch& scratch = scratches_[worker_index()];
  scratch.block.resize(std::min(block_pairs_, pair_weights.size()) * width);
  scratch.kernels.resize(plan_.shares.size());
  for (const Task& task : tasks) {
    if (!scratch.kernels[task.share]) scratch.kernels[task.share] = plan_.shares[task.share].kernel->new_scratch();
  }

  std::vector<B256> sums(tasks.size() * MAX_ROUND_POINTS, B256::zero());
  for (std::size_t pair = first_pair; pair < end_pair; ++pair) {
    const std::size_t offset = (pair - first_pair) % block_pairs_;
    if (offset == 0) sources_.read_pairs(selection, pair, std::min(block_pairs_, end_pair - pair), scratch.block);
    const auto lines = std::span<const RowPair>(scratch.block).subspan(offset * width, width);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      const auto [index, first_point, end_point] = tasks[i];
      const RoundShare& share = plan_.shares[index];
      Values on_pair;
      std::fill_n(on_pair.begin(), end_point, B256::zero());
      share.kernel->evaluate(lines, first_point, std::span(on_pair).first(end_point), *scratch.kernels[index]);
      for (std::size_t j = first_point; j < end_point; ++j) {
        sums[i * MAX_ROUND_POINTS + j] += share.eq_weighted ? pair_weights[pair] * on_pair[j] : on_pair[j];
      }
    }
  }
  return sums;
}

// The part of P that the single-row terms make up, each read on the one pair that holds its row.
SumcheckState::Values SumcheckState::single_row_values() const {
  const std::span<const B256> points = round_points(m_ + 1);
  return parallel_sum(plan_.single_row_terms.size(), SINGLE_ROW_CHUNK, [&](std::size_t begin, std::size_t end) {
    Values sums{};
    for (const auto& [term, row] : std::span(plan_.single_row_terms).subspan(begin, end - begin)) {
      const std::size_t even_row = (row >> sources_.bound_variables()) & ~std::size_t{1};
      Values product;
      product.fill(term->coefficient);
      for (const SourceIndex factor : term->factors) {
        const B256 even = sources_.value_at(factor, even_row);
        const B256 slope = even + sources_.value_at(factor, even_row + 1);
        for (std::size_t j = 0; j < points.size(); ++j) product[j] *= even + slope * points[j].lo;
      }
      for (std::size_t j = 0; j < points.size(); ++j) sums[j] += product[j];
    }
    return sums;
  });
}

// Fills in the values up to x_m of the polynomial that the first `known` values determine.
void SumcheckState::extend(Values& values, std::size_t known) {
  std::vector<std::vector<B256>>& rows = extrapolation_[known];
  for (std::size_t j = known; j <= m_; ++j) {
    if (j - known == rows.size()) rows.push_back(lagrange_weights(round_points(known), round_points()[j]));
    values[j] = B256::zero();
    for (std::size_t i = 0; i < known; ++i) values[j] += rows[j - known][i] * values[i];
  }
}

}  // namespace zorvek
