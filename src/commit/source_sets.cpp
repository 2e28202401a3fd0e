/*
 * Lists, for each pooled polynomial, where its columns come from: borrowed cells, bits picked from
 * several columns, or generated randomness. split_trace_pieces covers the trace runs, and
 * table_source_sets the helpers and masks; both end in make_set, which checks the noise at the
 * front before it builds the set. The order of sources is therefore fixed: extra noise, then the
 * table's own random columns, then data. Nonces must be distinct under one seed, so the further
 * runs of a table draw on seeds of their own.
 */
#include "commit/source_sets.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "commit/seeds.h"

namespace zorvek {
namespace {

// The polynomial's extra noise slots, with room for `columns` more sources.
std::vector<ColumnSource> noise_sources(const FoldPool& pool, std::size_t shape, std::size_t columns) {
  std::vector<ColumnSource> sources;
  sources.reserve(pool.extra_noise_blocks[shape] + columns);
  // Counting down keeps these nonces apart from those of the table's own random columns, which use
  // the same seed.
  for (std::uint64_t j = 0; j < pool.extra_noise_blocks[shape]; ++j) sources.push_back({ColumnSource::Generated{~j}});
  return sources;
}

// Committed columns past the witness are the table's own random ones, which only the main run holds.
Result<ColumnSource> group_source(std::span<const GroupMember> group, std::span<const ColumnBuffer> witness,
                                  bool main_run) {
  if (group.size() == 1) {
    const GroupMember& member = group.front();
    if (member.bit_offset != 0) return invariant_violation("lp17");
    if (member.column < witness.size()) return ColumnSource{ColumnSource::Stored{witness[member.column]}};
    if (!main_run) return invariant_violation("lp22");
    // With 10 witness columns, committed column 11 gets nonce 1.
    return ColumnSource{ColumnSource::Generated{member.column - witness.size()}};
  }
  ColumnSource::BitSelection selection;
  for (const GroupMember& member : group) {
    // Bits are selected from witness columns; a random column has to stand in a group of its own.
    if (member.column >= witness.size()) return invariant_violation("lp18");
    selection.entries.push_back({witness[member.column], member.bit_offset});
  }
  return ColumnSource{std::move(selection)};
}

Result<ColumnSourceSet> make_set(const FoldPlanEntry& entry, const Seed& seed, std::vector<ColumnSource> sources) {
  // noise_blocks counts the table's own random columns and the extra ones together, so both have
  // to come first in `sources`.
  ZORVEK_TRY(check_mask_prefix(sources, entry.shape.noise_blocks));
  return ColumnSourceSet::create(entry.lane, entry.shape.log_block_rows, entry.log_slots(), seed, std::move(sources));
}

Result<ColumnSourceSet> trace_piece(const FoldPool& pool, std::size_t shape, std::span<const ColumnBuffer> witness,
                                    const Seed& table_seed) {
  const PoolRun& run = pool.runs[shape];
  const PoolTable& table = pool.tables[run.table];
  const bool main_run = shape == table.table_index;
  std::vector<ColumnSource> sources = noise_sources(pool, shape, run.end - run.start);
  for (std::size_t group = run.start; group < run.end; ++group) {
    sources.push_back(ZORVEK_TRY(group_source(table.expansion.groups[group], witness, main_run)));
  }
  // Extra noise starts at the same nonce in every piece, so a further run under the table's seed
  // would use the main run's nonces again. The label and the run's number, counted from
  // extra_first, give it a seed of its own.
  const Seed seed = main_run ? table_seed : derive_labelled_seed(table_seed, "trace_piece", shape - table.extra_first);
  return make_set(pool.plan.entries[shape], seed, std::move(sources));
}

Result<ColumnSourceSet> helper_set(const FoldPool& pool, const PoolTable& table, std::size_t shape,
                                   std::span<const B128> planes, const Seed& seed) {
  const ExpansionTable& expansion = table.expansion;
  const std::size_t rows = pow2(table.num_vars);
  if (planes.empty()) return invariant_violation("lp04");
  // The planes lie end to end, each of `rows` cells, and subspan cuts them apart below, so the
  // length has to match: 3 helpers over 2^10 rows need 3072 cells.
  if (planes.size() != saturating_mul(expansion.helper_count, rows)) return invariant_violation("lp12");

  std::vector<ColumnSource> sources = noise_sources(pool, shape, expansion.helper_mask_count + expansion.helper_count);
  for (std::uint64_t nonce = 0; nonce < expansion.helper_mask_count; ++nonce) {
    sources.push_back({ColumnSource::Generated{nonce}});
  }
  for (std::size_t plane = 0; plane < expansion.helper_count; ++plane) {
    sources.push_back({ColumnSource::Slice{planes.subspan(plane * rows, rows)}});
  }
  return make_set(pool.plan.entries[shape], seed, std::move(sources));
}

}  // namespace

Result<std::vector<ColumnSourceSet>> split_trace_pieces(const FoldPool& pool,
                                                        std::span<const ColumnTrace* const> traces,
                                                        std::span<const Seed> table_seeds) {
  ZORVEK_CHECK(traces.size() == pool.tables.size() && table_seeds.size() == pool.tables.size(),
               "every table needs a trace and a seed");
  for (const PoolTable& table : pool.tables) {
    const std::size_t columns = traces[table.table_index]->columns().size() + table.expansion.extra_columns;
    // group_source tells data from random columns by the trace's column count alone, so with a
    // wrong count it could take a data column for noise or the reverse.
    if (columns != table.expansion.committed_storage.size()) return invariant_violation("lp10");
  }

  std::vector<ColumnSourceSet> sets;
  sets.reserve(pool.plan.entries.size());
  // Runs come first among the pool's polynomials, so the index of a run is also that of its plan
  // entry and noise count.
  for (std::size_t shape = 0; shape < pool.runs.size(); ++shape) {
    const std::size_t table = pool.runs[shape].table;
    sets.push_back(ZORVEK_TRY(trace_piece(pool, shape, traces[table]->columns(), table_seeds[table])));
  }
  return sets;
}

Result<std::vector<ColumnSourceSet>> table_source_sets(const FoldPool& pool,
                                                       std::span<const std::span<const B128>> helper_planes,
                                                       std::span<const Seed> helper_seeds,
                                                       const std::optional<Seed>& mask_seed) {
  ZORVEK_CHECK(helper_planes.size() == pool.tables.size() && helper_seeds.size() == pool.tables.size(),
               "every table needs its helper planes and a seed");
  std::vector<ColumnSourceSet> sets;
  for (const PoolTable& table : pool.tables) {
    if (!table.helper) continue;
    const std::size_t t = table.table_index;
    sets.push_back(ZORVEK_TRY(helper_set(pool, table, *table.helper, helper_planes[t], helper_seeds[t])));
  }

  // All masks share one seed, so one counter runs through them. check_mask_prefix sees a single
  // set at a time and would not notice a nonce repeated between two masks.
  std::uint64_t nonce = 0;
  for (const FoldPlanEntry& entry : pool.plan.entries) {
    if (entry.shape.kind != PolynomialKind::Mask) continue;
    // The seed may be absent as long as the plan has no mask.
    if (!mask_seed) return invariant_violation("lp15");
    sets.push_back(ZORVEK_TRY(make_set(entry, *mask_seed, {{ColumnSource::Generated{nonce++}}})));
  }
  return sets;
}

Result<void> check_mask_prefix(std::span<const ColumnSource> sources, std::size_t required) {
  if (sources.size() < required) return invariant_violation("lp20");
  std::vector<std::uint64_t> nonces;
  for (const ColumnSource& source : sources.first(required)) {
    const auto* generated = std::get_if<ColumnSource::Generated>(&source.value);
    if (generated == nullptr) return invariant_violation("lp21");
    nonces.push_back(generated->nonce);
  }
  // Sorting brings equal nonces together, where adjacent_find sees them.
  std::ranges::sort(nonces);
  if (std::ranges::adjacent_find(nonces) != nonces.end()) return invariant_violation("lp21");
  return {};
}

}  // namespace zorvek
