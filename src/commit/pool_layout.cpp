/*
 * Chooses how the tables' columns are cut into pooled polynomials. The uncut layout is placed
 * first; split_runs then derives cuts from it for a largest size one and two variables smaller,
 * and place turns each cut into shapes with enough noise and a fold plan. The candidate with the
 * fewest padded words wins. The main runs come first and in table order, and the code relies on
 * this when it indexes runs and shapes by table number.
 */
#include "commit/pool_layout.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

struct PlannedLayout {
  PoolLayout layout;
  FoldPlan plan;
};

std::size_t saturating_sub(std::size_t a, std::size_t b) { return a - std::min(a, b); }

// The lane of the widest of the table's own columns.
LaneKind min_lane(const ExpansionTable& expansion) {
  LaneKind lane = LaneKind::B32;
  for (const ColumnType type : expansion.column_layout) {
    if (type == ColumnType::B64) lane = std::max(lane, LaneKind::B64);
    if (type == ColumnType::B128) lane = LaneKind::B128;
  }
  return lane;
}

// Gives every polynomial, of columns[i] columns, the noise blocks that it lacks. Added blocks can make a polynomial
// larger, and a larger one shows more words in a leaf and needs more noise, so this repeats until nothing grows.
Result<void> add_noise_blocks(PoolLayout& layout, std::span<const std::size_t> columns, const ProverConfig& config) {
  layout.extra_noise_blocks.assign(columns.size(), 0);
  for (bool grew = true; grew;) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      layout.shapes[i].log_blocks = ceil_log2(saturating_add(columns[i], layout.extra_noise_blocks[i]));
    }
    const auto cells = ZORVEK_TRY(FoldPlan::noise_cells(config, layout.shapes));
    grew = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      PolynomialShape& shape = layout.shapes[i];
      // Noise blocks that the shape already counts are deducted. With 300 cells needed, 128 rows
      // in a block and one block present, div_ceil gives 3 and 2 are added.
      const std::size_t missing = saturating_sub(div_ceil(cells[i], pow2(shape.log_block_rows)), shape.noise_blocks);
      shape.noise_blocks += missing;
      layout.extra_noise_blocks[i] += missing;
      grew = grew || missing != 0;
    }
  }
  return {};
}

// `runs` is in pool order: the main run of every table, then the further ones.
Result<PlannedLayout> place(std::span<const PoolTable> tables, std::vector<PoolRun> runs, const ProverConfig& config) {
  PoolLayout layout{.runs = std::move(runs)};
  std::vector<std::size_t> columns;
  for (const PoolRun& run : layout.runs) {
    const PoolTable& table = tables[run.table];
    // columns.size() is the index of this run, and the first tables.size() runs are the main ones.
    // A further run starts without noise and takes its lane from the main run, whose shape is
    // already in place.
    const bool is_main = columns.size() < tables.size();
    layout.shapes.push_back({.log_block_rows = table.num_vars,
                             .noise_blocks = is_main ? table.expansion.extra_columns : 0,
                             .kind = PolynomialKind::Trace,
                             .min_lane = is_main ? min_lane(table.expansion) : layout.shapes[run.table].min_lane});
    columns.push_back(run.end - run.start);
  }
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const ExpansionTable& expansion = tables[t].expansion;
    if (expansion.helper_count == 0) continue;
    layout.helper_tables.push_back(t);
    layout.shapes.push_back({.log_block_rows = tables[t].num_vars,
                             .noise_blocks = expansion.helper_mask_count,
                             .kind = PolynomialKind::Helper,
                             .min_lane = LaneKind::B128});
    columns.push_back(expansion.helper_count + expansion.helper_mask_count);
  }
  ZORVEK_TRY(add_noise_blocks(layout, columns, config));
  FoldPlan plan = ZORVEK_TRY(FoldPlan::create(config, layout.shapes));
  return PlannedLayout{std::move(layout), std::move(plan)};
}

// The columns that fit into a table's main run, of `target` variables, and into each further one, of target - a.
struct RunWidths {
  std::size_t main;
  std::size_t further;
};

std::optional<RunWidths> run_widths(const PoolTable& table, std::size_t target, const ProverConfig& config) {
  const std::size_t a = config.fold_arity_log;
  // With fewer variables a further run could not hold even one column.
  if (target < a + table.num_vars) return std::nullopt;
  const auto noise_blocks = [&](std::size_t leaf_log) -> std::size_t {
    if (!config.zero_knowledge) return 0;
    return div_ceil(noise_cells_for_leaves(config.num_queries, leaf_log), pow2(table.num_vars));
  };
  const std::size_t own_noise = table.expansion.extra_columns;
  const std::size_t main_slots = pow2(target - table.num_vars);
  const std::size_t further_slots = main_slots >> a;
  // A further run must keep at least one slot for data, or the loop in split_runs would not
  // advance.
  if (main_slots < std::max(noise_blocks(a), own_noise) || further_slots <= noise_blocks(0)) return std::nullopt;
  // The table's own random columns are among its groups, so the main run gives up slots for just
  // the noise beyond them. With 64 main slots, a = 2, 3 noise blocks of which 1 is the table's
  // own, and 1 noise block in a further run, the widths are 62 and 15.
  return RunWidths{main_slots - saturating_sub(noise_blocks(a), own_noise), further_slots - noise_blocks(0)};
}

// Runs that bring every polynomial of the uncut layout down to `target` variables, if there are any.
std::optional<std::vector<PoolRun>> split_runs(std::span<const PoolTable> tables, const PoolLayout& uncut,
                                               std::size_t target, const ProverConfig& config) {
  for (const PolynomialShape& shape : uncut.shapes) {
    // Helper polynomials are not cut, so one above the target rules the target out.
    if (shape.kind == PolynomialKind::Helper && shape.num_vars() > target) return std::nullopt;
  }
  std::vector<PoolRun> runs = uncut.runs;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (uncut.shapes[t].num_vars() <= target) continue;
    const std::optional<RunWidths> widths = run_widths(tables[t], target, config);
    if (!widths) return std::nullopt;
    const std::size_t groups = runs[t].end;
    runs[t].end = std::min(groups, widths->main);
    // Further runs go behind all main runs, as place expects. With 100 groups and widths 62 and 15
    // they are [62, 77), [77, 92) and [92, 100).
    for (std::size_t start = runs[t].end; start < groups; start += widths->further) {
      runs.push_back({t, start, std::min(groups, start + widths->further)});
    }
  }
  return runs;
}

std::uint64_t padded_words(const FoldPlan& plan) {
  std::uint64_t words = 0;
  for (const FoldPlanEntry& entry : plan.entries) words = saturating_add(words, pow2(entry.padded_vars));
  return words;
}

}  // namespace

Result<PoolLayout> choose_pool_layout(std::span<const PoolTable> tables, const ProverConfig& config) {
  // With a minimum of zero bits, no layout is refused for its security while the sizes are
  // compared.
  ProverConfig unchecked = config;
  unchecked.min_security_bits = 0;

  std::vector<PoolRun> whole_tables;
  whole_tables.reserve(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) whole_tables.push_back({t, 0, tables[t].expansion.groups.size()});
  const PlannedLayout uncut = ZORVEK_TRY(place(tables, std::move(whole_tables), unchecked));

  PlannedLayout best = uncut;
  const std::size_t c = uncut.plan.largest_vars;
  for (std::size_t drop = 1; drop <= std::min<std::size_t>(c, 2); ++drop) {
    std::optional<std::vector<PoolRun>> runs = split_runs(tables, uncut.layout, c - drop, unchecked);
    if (!runs) continue;
    PlannedLayout candidate = ZORVEK_TRY(place(tables, *std::move(runs), unchecked));
    // The noise added by place can push a polynomial back above the target, so the size reached is
    // checked again. On a tie the earlier layout stays.
    if (candidate.plan.largest_vars == c - drop && padded_words(candidate.plan) < padded_words(best.plan)) {
      best = std::move(candidate);
    }
  }
  return std::move(best.layout);
}

}  // namespace zorvek
