/*
 * Turns the polynomials of one pool table into sumcheck groups. `batch_tables` forms up to three
 * ranges of polynomials, and `place_units` gathers the weights of the units in each range by key
 * and source. `for_each_block` then streams row weights and weighted column sums block by block,
 * either into full tables through `fill_tables` or into four small pairs through `stand_in_pairs`.
 * A group that takes the small pairs needs `fill_tables` again later, with the challenges of its
 * deferred rounds, so its keys and row weights must stay in place until then.
 */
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

// A group defers its tables if it has this many rows, and so few sources that reading them once more costs little.
constexpr std::size_t MIN_DEFERRED_VARS = 13;
constexpr std::size_t MAX_DEFERRED_SOURCES = 48;
constexpr std::size_t DEFERRED_ROUNDS = 2;
// Rows that differ only in the deferred variables form a run of four. `BLOCK_ROWS` is a multiple
// of four, so no run is split between two blocks.
constexpr std::size_t RUN_ROWS = pow2(DEFERRED_ROUNDS);

// The group of the polynomials [first, end), with its selectors and keys but without tables.
Result<MasterGroup> place_units(const FoldPool& pool, const PoolTable& table, const UnitWeights& unit_weights,
                                std::span<const ColumnSourceSet> sources, std::size_t first, std::size_t end) {
  const FoldPlanEntry& entry = pool.plan.entries[first];
  // With a largest polynomial of 20 variables and an entry padded to 17, the group waits out 3
  // rounds.
  MasterGroup group{.pad_rounds = pool.plan.largest_vars - entry.padded_vars,
                    .row_rounds = table.num_vars,
                    .fold_vars = entry.leaf_log};
  for (std::size_t polynomial = first; polynomial < end; ++polynomial) {
    // A group has a single count of pad rounds, so polynomials of different sizes cannot share
    // one.
    if (pool.plan.entries[polynomial].padded_vars != entry.padded_vars) return invariant_violation("ev15");
    group.masters.push_back({.polynomial = polynomial, .sources = &sources[polynomial]});
  }

  std::set<ClaimKey> keys;
  for (std::size_t u = 0; u < table.units.size(); ++u) {
    const std::optional<PlacedUnit>& place = table.units[u];
    // Units without a place, or placed in a polynomial of another range, add nothing to this
    // group.
    if (!place || place->shape < first || place->shape >= end) continue;
    const ClaimKey key{table.expansion.units[u].storage, table.expansion.units[u].next_row};
    EvalMaster& master = group.masters[place->shape - first];
    std::vector<B256>& selector = master.selectors[key];
    selector.resize(master.sources->sources().size());
    // Units that share a key and a slot add up their weights, and `at` rejects a slot past the
    // polynomial's sources.
    selector.at(place->slot) += unit_weights.weights[u];
    keys.insert(key);
  }
  // The set hands the keys over sorted by type, with the current row before the next row.
  // `for_each_block` depends on that order.
  group.keys.assign(keys.begin(), keys.end());
  return group;
}

struct WeightedSource {
  const ColumnSourceSet* set;
  std::size_t source;
  B256Multiplier weight;
};

// Leaves out zero weights and zero sources, so that the loops over rows do no work for them. Each
// weight is made into a multiplier once here and then serves every block.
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

// The sum of the terms on at most a block of rows.
void weigh_rows(std::span<const WeightedSource> terms, std::size_t first_row, std::span<B256> sums) {
  std::array<B128, BLOCK_ROWS> cells;
  std::ranges::fill(sums, B256::zero());
  for (const WeightedSource& term : terms) {
    term.set->read_b128(term.source, first_row, std::span(cells).first(sums.size()));
    const B256Multiplier weight = term.weight;  // a local copy stays in registers
    for (std::size_t y = 0; y < sums.size(); ++y) sums[y] += weight * cells[y];
  }
}

// The same, with the sources shared out among the workers.
void weigh_rows_parallel(std::span<const WeightedSource> terms, std::size_t first_row, std::span<B256> sums) {
  const Buffer<B256> total = parallel_sum(terms.size(), MIN_PARALLEL_SOURCES, [&](std::size_t begin, std::size_t end) {
    Buffer<B256> part(sums.size());
    weigh_rows(terms.subspan(begin, end - begin), first_row, part);
    return part;
  });
  std::ranges::copy(total, sums.begin());
}

// mix(eqw(y)) on consecutive rows y, which wrap around the table.
void mix_rows(const SplitEqWeights& eqw, const LaneMix& mix, std::size_t first_row, std::span<B256> out) {
  // Row y has the weight high[y / L] low[y % L], where L is the length of `low`, so `high` changes
  // only once in L rows. With L = 4 and two high entries, three rows from row 7 on read high[1]
  // low[3], high[0] low[0] and high[0] low[1].
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t row = first_row + done;
    const B256Multiplier high(eqw.high[row / eqw.low.size() % eqw.high.size()]);
    for (std::size_t k = row % eqw.low.size(); k < eqw.low.size() && done < out.size(); ++k) {
      out[done++] = high * eqw.low[k];
    }
  }
  // The map is linear over the cell type only, so it has to be applied to the finished product and
  // not to one of its factors.
  for (B256& weight : out) weight = mix(weight);
}

using Block = std::span<const B256>;

// Calls take(key's index, first row, a_key, b_key) for every key on every block of rows, on several workers.
template <class Take>
Result<void> for_each_block(const MasterGroup& group, CancelFlag cancel, const Take& take) {
  std::vector<std::vector<WeightedSource>> terms;
  terms.reserve(group.keys.size());
  for (const ClaimKey& key : group.keys) terms.push_back(weighted_sources(group, key));
  const std::size_t rows = pow2(group.row_rounds);
  // With fewer blocks than workers, some workers would stay idle, so the sources within a block
  // are shared out too. For example, 4096 rows make 8 blocks, which is too few for 16 workers.
  const auto weigh = rows / BLOCK_ROWS < worker_count() ? weigh_rows_parallel : weigh_rows;
  const RowWeights& weights = group.row_weights;
  const B256Multiplier next(weights.next_row_weight);

  return try_parallel_for(rows, BLOCK_ROWS, [&](std::size_t begin, std::size_t end) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    std::array<B256, BLOCK_ROWS + 1> mixed_cells;
    std::array<B256, BLOCK_ROWS> sum_cells;
    const std::span<B256> mixed = std::span(mixed_cells).first(end - begin + 1);  // from the row before the block
    const std::span<B256> b = std::span(sum_cells).first(end - begin);
    for (std::size_t i = 0; i < group.keys.size(); ++i) {
      // The keys are sorted, so of two with one type the one that overwrites `mixed` comes last.
      const ClaimKey& key = group.keys[i];
      // Keys of one type have the same mixed weights, so these are computed once and used again.
      // The start is the row before the block, and adding `rows` keeps it from going below zero:
      // block 0 starts at the last row, and with 4096 rows block 512 starts at 4607, which wraps
      // to 511.
      if (i == 0 || group.keys[i - 1].type != key.type) {
        mix_rows(weights.eqw, *weights.mixes[i], begin + rows - 1, mixed);
      }
      // A unit that is read at the next row carries both of its claims.
      if (key.next_row) {
        // Runs downwards so that mixed[y - 1] still holds its plain weight when it is read. Going
        // upwards would carry each change on into the rows after it.
        for (std::size_t y = b.size(); y > 0; --y) mixed[y] += next * mixed[y - 1];
      }
      weigh(terms[i], begin, b);
      // Dropping the extra row in front lines both spans up at row `begin`. The callback runs on
      // several workers at once, so it may write only to places that belong to its block or its
      // worker.
      take(i, begin, mixed.subspan(1), b);
    }
    return {};
  });
}

// The pairs (e_i, G_i) that stand in for the tables during the deferred rounds.
Result<std::vector<TablePair>> stand_in_pairs(const MasterGroup& group, CancelFlag cancel) {
  using Sums = std::array<std::array<B256, RUN_ROWS>, RUN_ROWS>;
  // Each worker adds to its own sums, so no lock is needed, and they are merged after the loop.
  std::vector<Sums> by_worker(worker_count(), Sums{});
  ZORVEK_TRY(for_each_block(group, cancel, [&](std::size_t, std::size_t, Block a, Block b) {
    Sums& sums = by_worker[worker_index()];
    for (std::size_t i = 0; i < RUN_ROWS; ++i) {
      for (std::size_t j = 0; j < RUN_ROWS; ++j) {
        B256Accumulator sum;
        // Row run + i of the weights meets row run + j of the values, also for i != j. In the run
        // that starts at row 4, a[6] b[5] goes to sums[2][1].
        for (std::size_t run = 0; run < a.size(); run += RUN_ROWS) sum.add_product(a[run + i], b[run + j]);
        sums[i][j] += sum.reduce();
      }
    }
  }));
  const Buffer<B256> zeros(RUN_ROWS, B256::zero());
  std::vector<TablePair> pairs(RUN_ROWS, {zeros, zeros});
  for (std::size_t i = 0; i < RUN_ROWS; ++i) {
    // Pair i has the inner product sums[i][i], so the four pairs together give the same claim as
    // the full tables would.
    pairs[i].weights[i] = B256::one();
    for (const Sums& sums : by_worker) {
      for (std::size_t j = 0; j < RUN_ROWS; ++j) pairs[i].values[j] += sums[i][j];
    }
  }
  return pairs;
}

// Binds the lowest variables of a block, and stores what is left in its place in the table.
void store_bound(Block block, std::size_t first_row, std::span<const B256> point, Buffer<B256>& table) {
  // The first pass reads the caller's block and later ones read `folded` itself. That works in
  // place because entry i is written after entries 2i and 2i + 1 have been read, or as they are.
  // With two challenges, 512 rows from row 1024 on become 128 entries from entry 256 on; with
  // none, the block is copied unchanged.
  std::array<B256, BLOCK_ROWS / 2> folded;
  for (const B256& r : point) {
    const B256Multiplier times_r(r);
    const std::size_t half = block.size() / 2;
    for (std::size_t i = 0; i < half; ++i) folded[i] = block[2 * i] + times_r * (block[2 * i] + block[2 * i + 1]);
    block = std::span(folded).first(half);
  }
  std::ranges::copy(block, &table[first_row >> point.size()]);
}

// Both limits must hold: 13 row variables with masters of 30 and 20 sources make 50 sources, so
// that group gets its tables at once.
bool defers_tables(const MasterGroup& group) {
  std::size_t sources = 0;
  for (const EvalMaster& master : group.masters) sources += master.sources->sources().size();
  return group.row_rounds >= MIN_DEFERRED_VARS && sources <= MAX_DEFERRED_SOURCES;
}

}  // namespace

Result<std::vector<MasterGroup>> batch_tables(const FoldPool& pool, const PoolTable& table,
                                              const SkipPointWeights& point, const UnitWeights& unit_weights,
                                              std::span<const ColumnSourceSet> sources, LaneMixes& mixes,
                                              CancelFlag cancel) {
  // The main polynomial always makes a group, while the further trace polynomials and the helper
  // make one only if they exist. The groups keep pointers into `sources`, which must therefore
  // outlive them.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{table.table_index, table.table_index + 1}};
  if (table.extra_first < table.extra_end) ranges.emplace_back(table.extra_first, table.extra_end);
  if (table.helper) ranges.emplace_back(*table.helper, *table.helper + 1);

  std::vector<MasterGroup> groups;
  groups.reserve(ranges.size());
  for (const auto& [first, end] : ranges) {
    groups.push_back(ZORVEK_TRY(place_units(pool, table, unit_weights, sources, first, end)));
  }

  const SplitEqWeights eqw = ZORVEK_TRY(split_eq_weights(point, std::max(point.block_vars(), table.num_vars / 2)));
  for (MasterGroup& group : groups) {
    group.row_weights = {.eqw = eqw, .next_row_weight = unit_weights.next_power};
    // The maps are built here, before any worker starts, because `LaneMixes::of` is not for
    // several threads. Entry i belongs to key i.
    for (const ClaimKey& key : group.keys) group.row_weights.mixes.push_back(&mixes.of(key.type));
    if (defers_tables(group)) {
      group.deferred_rounds = DEFERRED_ROUNDS;
      group.pairs = ZORVEK_TRY(stand_in_pairs(group, cancel));
    } else {
      ZORVEK_TRY(fill_tables(group, {}, cancel));
    }
    // The first round that is not a pad round derives its value at 0 from this claim, so it must
    // be set from the finished pairs.
    group.claim = sum_of_pairs(group.pairs);
  }
  return groups;
}

Result<void> fill_tables(MasterGroup& group, std::span<const B256> bound, CancelFlag cancel) {
  // With 13 row variables and two of them bound, each table has 2048 entries. The blocks cover all
  // rows and write separate ranges, so every entry is filled and no two workers touch the same
  // one.
  const std::size_t length = pow2(group.row_rounds - bound.size());
  group.pairs.clear();
  while (group.pairs.size() < group.keys.size()) group.pairs.push_back({Buffer<B256>(length), Buffer<B256>(length)});
  return for_each_block(group, cancel, [&](std::size_t key, std::size_t first, Block a, Block b) {
    store_bound(a, first, bound, group.pairs[key].weights);
    store_bound(b, first, bound, group.pairs[key].values);
  });
}

// Gives zero for no pairs. The two tables of a pair must have the same length, as one range cuts
// both.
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
