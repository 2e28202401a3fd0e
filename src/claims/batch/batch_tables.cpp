#include "claims/batch/batch_tables.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "base/bits.h"
#include "field/sequences.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t MIN_PARALLEL_ROWS = 1024;

// The sums of a block stay in the cache while every source is added to them.
constexpr std::size_t BLOCK_ROWS = 512;
constexpr std::size_t MIN_PARALLEL_SOURCES = 64;

// The table of entry(y), for y below `rows`.
template <class Entry>
Buffer<B256> tabulate(std::size_t rows, const Entry& entry) {
  Buffer<B256> table(rows);
  parallel_for(rows, MIN_PARALLEL_ROWS, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) table[y] = entry(y);
  });
  return table;
}

// The group of the polynomials [first, end), with its selectors and keys but without tables.
Result<MasterGroup> place_units(const FoldPool& pool, const PoolTable& table, const UnitWeights& unit_weights,
                                std::span<const ColumnSourceSet> sources, std::size_t first, std::size_t end) {
  const FoldPlanEntry& entry = pool.plan.entries[first];
  MasterGroup group{.pad_rounds = pool.plan.largest_vars - entry.padded_vars,
                    .row_rounds = table.num_vars,
                    .fold_vars = entry.leaf_log};
  for (std::size_t polynomial = first; polynomial < end; ++polynomial) {
    if (pool.plan.entries[polynomial].padded_vars != entry.padded_vars) return invariant_violation("ev15");
    group.masters.push_back({.polynomial = polynomial, .sources = &sources[polynomial]});
  }

  std::set<ClaimKey> keys;
  for (std::size_t u = 0; u < table.units.size(); ++u) {
    const std::optional<PlacedUnit>& place = table.units[u];
    if (!place || place->shape < first || place->shape >= end) continue;
    const ClaimKey key{table.expansion.units[u].storage, table.expansion.units[u].next_row};
    EvalMaster& master = group.masters[place->shape - first];
    std::vector<B256>& selector = master.selectors[key];
    selector.resize(master.sources->sources().size());
    selector.at(place->slot) += unit_weights.weights[u];
    keys.insert(key);
  }
  group.keys.assign(keys.begin(), keys.end());
  group.pairs.resize(keys.size());
  return group;
}

struct WeightedSource {
  const ColumnSourceSet* set;
  std::size_t source;
  B256Multiplier weight;
};

std::vector<WeightedSource> weighted_sources(const MasterGroup& group, const ClaimKey& key) {
  std::vector<WeightedSource> terms;
  for (const EvalMaster& master : group.masters) {
    const auto selector = master.selectors.find(key);
    if (selector == master.selectors.end()) continue;
    for (std::size_t source = 0; source < selector->second.size(); ++source) {
      const B256& weight = selector->second[source];
      if (weight.is_zero() || master.sources->is_zero(source)) continue;
      terms.push_back({master.sources, source, B256Multiplier(weight)});
    }
  }
  return terms;
}

// The sum of the terms on the rows [begin, end), into the same rows of `sums`.
void weigh_rows(std::span<const WeightedSource> terms, std::size_t begin, std::size_t end, std::span<B256> sums) {
  std::array<B128, BLOCK_ROWS> cells;
  for (std::size_t first_row = begin; first_row < end; first_row += BLOCK_ROWS) {
    const std::span<B256> block = sums.subspan(first_row, std::min(BLOCK_ROWS, end - first_row));
    std::ranges::fill(block, B256::zero());
    for (const WeightedSource& term : terms) {
      term.set->read_b128(term.source, first_row, std::span(cells).first(block.size()));
      const B256Multiplier weight = term.weight;  // a local copy stays in registers
      for (std::size_t y = 0; y < block.size(); ++y) block[y] += weight * cells[y];
    }
  }
}

// b_key. The workers share out the rows, or the sources if there is not a block of rows for each.
Result<Buffer<B256>> accumulate_weighted_sources(std::span<const WeightedSource> terms, std::size_t rows,
                                                 CancelFlag cancel) {
  if (rows / BLOCK_ROWS < worker_count()) {
    ZORVEK_TRY(cancel.poll());
    return parallel_sum(terms.size(), MIN_PARALLEL_SOURCES, [&](std::size_t begin, std::size_t end) {
      Buffer<B256> sums(rows);
      weigh_rows(terms.subspan(begin, end - begin), 0, rows, sums);
      return sums;
    });
  }
  Buffer<B256> sums(rows);
  ZORVEK_TRY(try_parallel_for(rows, BLOCK_ROWS, [&](std::size_t begin, std::size_t end) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    weigh_rows(terms, begin, end, sums);
    return {};
  }));
  return sums;
}

// mix(eqw(y)) for every row y.
Buffer<B256> mixed_row_weights(const SplitEqWeights& eqw, const LaneMix& mix) {
  const std::size_t block_rows = eqw.low.size();
  Buffer<B256> table(block_rows * eqw.high.size());
  parallel_for(eqw.high.size(), div_ceil(MIN_PARALLEL_ROWS, block_rows), [&](std::size_t begin, std::size_t end) {
    for (std::size_t block = begin; block < end; ++block) {
      const B256Multiplier high(eqw.high[block]);
      const std::span<B256> out = std::span(table).subspan(block * block_rows, block_rows);
      for (std::size_t k = 0; k < block_rows; ++k) out[k] = high * eqw.low[k];
      for (B256& weight : out) weight = mix(weight);
    }
  });
  return table;
}

// Sets a_key for the keys of one cell type. A unit that is read at the next row carries both of its claims.
void fill_row_weights(std::span<MasterGroup> groups, ColumnType type, const SplitEqWeights& eqw,
                      const B256& next_row_weight, LaneMixes& mixes) {
  std::vector<Buffer<B256>*> current_only;
  std::vector<Buffer<B256>*> with_next_row;
  for (MasterGroup& group : groups) {
    for (std::size_t i = 0; i < group.keys.size(); ++i) {
      if (group.keys[i].type != type) continue;
      (group.keys[i].next_row ? with_next_row : current_only).push_back(&group.pairs[i].weights);
    }
  }
  if (current_only.empty() && with_next_row.empty()) return;

  Buffer<B256> v = mixed_row_weights(eqw, mixes.of(type));
  const std::size_t rows = v.size();
  const B256Multiplier next(next_row_weight);
  for (Buffer<B256>* weights : with_next_row) {
    *weights = tabulate(rows, [&](std::size_t y) { return v[y] + next * v[(y - 1) & (rows - 1)]; });
  }
  if (current_only.empty()) return;
  for (Buffer<B256>* weights : std::span(current_only).subspan(1)) {
    *weights = tabulate(rows, [&](std::size_t y) { return v[y]; });
  }
  *current_only.front() = std::move(v);
}

}  // namespace

Result<std::vector<MasterGroup>> batch_tables(const FoldPool& pool, const PoolTable& table,
                                              const SkipPointWeights& point, const UnitWeights& unit_weights,
                                              std::span<const ColumnSourceSet> sources, LaneMixes& mixes,
                                              CancelFlag cancel) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{table.table_index, table.table_index + 1}};
  if (table.extra_first < table.extra_end) ranges.emplace_back(table.extra_first, table.extra_end);
  if (table.helper) ranges.emplace_back(*table.helper, *table.helper + 1);

  std::vector<MasterGroup> groups;
  groups.reserve(ranges.size());
  for (const auto& [first, end] : ranges) {
    groups.push_back(ZORVEK_TRY(place_units(pool, table, unit_weights, sources, first, end)));
  }

  const SplitEqWeights eqw = ZORVEK_TRY(split_eq_weights(point, std::max(point.block_vars(), table.num_vars / 2)));
  for (const ColumnType type : COLUMN_TYPES) {
    ZORVEK_TRY(cancel.poll());
    fill_row_weights(groups, type, eqw, unit_weights.next_power, mixes);
  }
  for (MasterGroup& group : groups) {
    for (std::size_t i = 0; i < group.keys.size(); ++i) {
      const std::vector<WeightedSource> terms = weighted_sources(group, group.keys[i]);
      group.pairs[i].values = ZORVEK_TRY(accumulate_weighted_sources(terms, pow2(table.num_vars), cancel));
    }
    group.claim = sum_of_pairs(group.pairs);
  }
  return groups;
}

B256 sum_of_pairs(std::span<const TablePair> pairs) {
  B256 sum = B256::zero();
  for (const TablePair& pair : pairs) {
    sum += parallel_sum(pair.values.size(), MIN_PARALLEL_ROWS, [&](std::size_t begin, std::size_t end) {
      return dot_product(std::span(pair.weights).subspan(begin, end - begin),
                         std::span(pair.values).subspan(begin, end - begin));
    });
  }
  return sum;
}

}  // namespace zorvek
