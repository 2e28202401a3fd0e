/*
 * Moves a group from its rows to its sources. `reduce_to_sources` takes each key's weight from the
 * folded pairs, reads the sources once for their partial rows and values, and installs one pair
 * for each master. `master_fold_vector` later works from the stored partial rows alone, so it must
 * run after the reduction.
 */
#include "claims/batch/source_reduction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "field/sequences.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

constexpr std::size_t BLOCK_ROWS = 1024;

using PartialRow = std::array<B256, pow2(MAX_FOLD_ARITY_LOG)>;

// Entry j is sum_k high_eq[k] source(k width + j), for j below `width`.
PartialRow partial_row(const ColumnSourceSet& set, std::size_t source, std::size_t width,
                       std::span<const B256> high_eq) {
  if (set.is_zero(source)) return {};
  return parallel_sum(pow2(set.log_rows()), 8 * BLOCK_ROWS, [&](std::size_t begin, std::size_t end) {
    PartialRow sums{};
    std::array<B128, BLOCK_ROWS> cells;
    for (std::size_t first_row = begin; first_row < end; first_row += BLOCK_ROWS) {
      const std::size_t rows = std::min(BLOCK_ROWS, end - first_row);
      set.read_b128(source, first_row, std::span(cells).first(rows));
      // Needs `width` to divide the rows read. With width 16, the 1024 rows from row 2048 on use
      // high_eq[128] to high_eq[191].
      const std::span<const B256> weights = high_eq.subspan(first_row / width, rows / width);
      for (std::size_t j = 0; j < width; ++j) {
        MixedAccumulator sum;
        for (std::size_t k = 0; k < weights.size(); ++k) sum.add_product(cells[k * width + j], weights[k]);
        sums[j] += sum.reduce();
      }
    }
    return sums;
  });
}

// Fills the master's partial rows, and returns the values of its sources at the row point.
Result<Buffer<B256>> evaluate_sources(EvalMaster& master, std::span<const B256> low_eq, std::span<const B256> high_eq,
                                      CancelFlag cancel) {
  const std::size_t count = master.sources->sources().size();
  const std::size_t width = low_eq.size();
  master.partial_rows.resize(count * width);
  // The sumcheck needs a power of two: five sources get eight entries, the last three zero.
  Buffer<B256> values(std::bit_ceil(count), B256::zero());
  ZORVEK_TRY(try_parallel_for_each(count, [&](std::size_t source) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    const PartialRow row = partial_row(*master.sources, source, width, high_eq);
    std::copy_n(row.begin(), width, &master.partial_rows[source * width]);
    // Binding the free bits of the partial row completes the evaluation without a second read of
    // the source.
    values[source] = dot_product(std::span(row).first(width), low_eq);
    return {};
  }));
  return values;
}

// T, from a_key(r) for each of the group's keys.
Buffer<B256> source_weights(const EvalMaster& master, const std::map<ClaimKey, B256>& row_weights, std::size_t length) {
  Buffer<B256> weights(length, B256::zero());
  for (const auto& [key, selector] : master.selectors) {
    const B256Multiplier row_weight(row_weights.at(key));
    for (std::size_t s = 0; s < selector.size(); ++s) weights[s] += row_weight * selector[s];
  }
  return weights;
}

}  // namespace

Result<void> reduce_to_sources(MasterGroup& group, std::span<const B256> point, CancelFlag cancel) {
  // `PartialRow` has a fixed size, which a larger fold would overrun.
  ZORVEK_CHECK(group.fold_vars <= MAX_FOLD_ARITY_LOG, "a fold round binds too many variables");
  std::map<ClaimKey, B256> row_weights;
  // Pair i still belongs to key i here, so the weights must be taken before both lists are
  // cleared.
  for (std::size_t i = 0; i < group.keys.size(); ++i) row_weights[group.keys[i]] = group.pairs[i].weights[0];
  group.keys.clear();
  group.pairs.clear();

  const std::span<const B256> row_point = point.last(group.row_rounds);
  // With 3 row variables and a fold of 4, only 3 bits are free and a partial row has 8 entries.
  const std::size_t free_bits = std::min(group.row_rounds, group.fold_vars);
  const EqTable low_eq = eq_table(row_point.first(free_bits));
  const EqTable high_eq = eq_table_parallel(row_point.subspan(free_bits));
  for (EvalMaster& master : group.masters) {
    Buffer<B256> values = ZORVEK_TRY(evaluate_sources(master, low_eq, high_eq, cancel));
    Buffer<B256> weights = source_weights(master, row_weights, values.size());
    group.pairs.push_back({std::move(weights), std::move(values)});
  }
  // The values read afresh from the sources must add up to the claim that the row rounds arrived
  // at.
  if (sum_of_pairs(group.pairs) != group.claim) return invariant_violation("ev12");
  return {};
}

std::vector<B256> master_fold_vector(const MasterGroup& group, const EvalMaster& master, std::span<const B256> point) {
  // The partial rows are the polynomial with its other row variables bound, and zero past their end. So only the first
  // entries of the equality table of the remaining variables are needed.
  const std::size_t length = pow2(group.fold_vars);
  // If the fold binds more variables than there are rows, it also takes the first source
  // variables, hence the maximum.
  const auto rest = point.subspan(group.pad_rounds + std::max(group.row_rounds, group.fold_vars));
  const std::size_t live_vars = ceil_log2(div_ceil(master.partial_rows.size(), length));
  const EqTable eq = eq_table(rest.first(live_vars), eq_at_row(rest.subspan(live_vars), 0));

  std::vector<B256> vector(length);
  for (std::size_t i = 0; i < master.partial_rows.size(); ++i) {
    // With 5 sources, 8 entries each and a length of 16, there are 40 entries and two live
    // variables; entry 37 goes to vector[5] with weight eq[2].
    vector[i % length] += eq[i / length] * master.partial_rows[i];
  }
  return vector;
}

}  // namespace zorvek
