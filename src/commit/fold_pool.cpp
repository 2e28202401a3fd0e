/*
 * Builds the committed layout of all tables and computes the weights of their units.
 * FoldPool::build goes from expansion tables to a layout, from the layout's shapes to a FoldPlan,
 * and then gives units a polynomial, a slot and a level. FoldPool::unit_weights turns those
 * positions into field elements, and the lookups at the end tie the plan's layers to their column
 * sets.
 */
#include "commit/fold_pool.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "commit/pool_layout.h"

namespace zorvek {
namespace {

// Tells every table which polynomials are its own.
void assign_polynomials(std::span<PoolTable> tables, const PoolLayout& layout) {
  // Relies on the further runs being grouped by table, in table order. With 3 tables and one
  // further run each for tables 0 and 2, these get [3, 4) and [4, 5), table 1 the empty [4, 4),
  // and the helpers start at 5.
  std::size_t shape = tables.size();
  for (PoolTable& table : tables) {
    table.extra_first = shape;
    while (shape < layout.runs.size() && layout.runs[shape].table == table.table_index) ++shape;
    table.extra_end = shape;
  }
  for (const std::size_t table : layout.helper_tables) tables[table].helper = shape++;
}

// A polynomial, and a column of it counted from the end of its extra noise.
struct PoolColumn {
  std::size_t shape;
  std::size_t column;
};

Result<PoolColumn> find_column(const FoldPool& pool, const PoolTable& table, const UnitTarget& target) {
  if (target.kind == UnitTargetKind::Helper) {
    if (!table.helper) return protocol_error("fold_pool", "helper unit without a helper polynomial");
    return PoolColumn{*table.helper, target.index};
  }
  if (target.index < pool.runs[table.table_index].end) return PoolColumn{table.table_index, target.index};
  for (std::size_t shape = table.extra_first; shape < table.extra_end; ++shape) {
    // Testing the end alone is enough when the runs ascend without gaps: after a main run [0, 5),
    // group 7 is column 2 of [5, 9).
    if (target.index < pool.runs[shape].end) return PoolColumn{shape, target.index - pool.runs[shape].start};
  }
  return protocol_error("fold_pool", "trace unit outside its table's runs");
}

// The units of one slot take its levels in order, and a polynomial has as many levels as its fullest slot.
Result<void> place_units(FoldPool& pool) {
  std::vector<std::vector<std::size_t>> units_in_column(pool.extra_noise_blocks.size());
  std::vector<std::size_t> depths(pool.extra_noise_blocks.size());
  for (PoolTable& table : pool.tables) {
    for (const UnitTarget& target : table.expansion.unit_targets) {
      if (target.kind == UnitTargetKind::Column) {
        // The empty place keeps units in step with unit_targets.
        table.units.emplace_back();
        continue;
      }
      const auto [shape, column] = ZORVEK_TRY(find_column(pool, table, target));
      std::vector<std::size_t>& counts = units_in_column[shape];
      if (counts.size() <= column) counts.resize(column + 1);
      // Units of one slot must differ in level: the third takes level 2 and brings the depth to 3.
      table.units.emplace_back(PlacedUnit{shape, pool.extra_noise_blocks[shape] + column, counts[column]++});
      depths[shape] = std::max(depths[shape], counts[column]);
    }
  }

  std::vector<std::size_t> first_level(depths.size());
  // Depths 3, 1 and 2 start the polynomials at levels 0, 3 and 4, with 6 levels in all, so no
  // level serves two polynomials.
  std::exclusive_scan(depths.begin(), depths.end(), first_level.begin(), std::size_t{0});
  pool.total_levels = std::reduce(depths.begin(), depths.end());
  for (PoolTable& table : pool.tables) {
    for (std::optional<PlacedUnit>& unit : table.units) {
      if (unit) unit->level += first_level[unit->shape];
    }
  }
  return {};
}

bool owns(const PoolTable& table, std::size_t shape) {
  return shape == table.table_index || (table.extra_first <= shape && shape < table.extra_end) || shape == table.helper;
}

}  // namespace

Result<FoldPool> FoldPool::build(std::vector<PoolInput> inputs, const ProverConfig& config, CancelFlag cancel) {
  for (const PoolInput& input : inputs) {
    if (saturating_add(input.num_vars, config.log_inv_rate) > MAX_CODEWORD_VARS) {
      return fail(ConfigError::CodewordIndexOverflow{input.num_vars, config.log_inv_rate});
    }
  }

  FoldPool pool;
  for (PoolInput& input : inputs) {
    PoolTable table{.num_vars = input.num_vars, .table_index = pool.tables.size()};
    if (config.zero_knowledge) {
      table.expansion = ZORVEK_TRY(pack_expansion_table(input.expansion, cancel));
    } else {
      table.expansion = std::move(input.expansion);
    }
    pool.tables.push_back(std::move(table));
  }

  PoolLayout layout = ZORVEK_TRY(choose_pool_layout(pool.tables, config));
  pool.plan = ZORVEK_TRY(FoldPlan::create(config, layout.shapes));
  // This reads layout.runs, so it comes before the moves, while place_units needs the moved runs
  // and noise blocks as well as the numbers set here.
  assign_polynomials(pool.tables, layout);
  pool.runs = std::move(layout.runs);
  pool.extra_noise_blocks = std::move(layout.extra_noise_blocks);
  ZORVEK_TRY(place_units(pool));
  for (const FoldPlanEntry& entry : pool.plan.entries) {
    pool.max_log_width = std::max(pool.max_log_width, entry.log_slots());
  }
  return pool;
}

Result<UnitWeights> FoldPool::unit_weights(std::size_t table, const B256& x,
                                           std::span<const B256> block_challenges) const {
  if (block_challenges.size() != max_log_width) {
    return protocol_error("fold_pool", "block challenge count does not match the pool");
  }
  ZORVEK_CHECK(table < tables.size(), "the fold pool has no such table");

  // One power more than the units use: the last, x^total_levels, becomes next_power.
  std::vector<B256> powers(total_levels + 1, B256::one());
  for (std::size_t level = 0; level < total_levels; ++level) powers[level + 1] = powers[level] * x;

  UnitWeights result{.next_power = powers.back()};
  for (const std::optional<PlacedUnit>& unit : tables[table].units) {
    // Added before the test, so that weights stays aligned with units and an unplaced unit keeps
    // its zero.
    B256& weight = result.weights.emplace_back(B256{});
    if (!unit) continue;
    if (!owns(tables[table], unit->shape)) {
      return protocol_error("fold_pool", "unit placed outside its table's polynomials");
    }
    weight = powers[unit->level];
    for (std::size_t bit = 0; bit < plan.entries[unit->shape].log_slots(); ++bit) {
      // One factor of eq for each bit, lowest first; 1 - r is r + 1 in a binary field. Slot 5 of 8
      // gets b0 (b1 + 1) b2. A narrower polynomial uses only the leading challenges.
      weight *= (unit->slot >> bit & 1) != 0 ? block_challenges[bit] : block_challenges[bit] + B256::one();
    }
  }
  return result;
}

const FoldLayer* FoldPool::find_polynomial(LayerKind kind) const {
  const auto layer = std::ranges::find(plan.layers, kind, &FoldLayer::kind);
  // The pointer leads into plan.layers, so it lasts only while the pool stays in place and that
  // vector is unchanged.
  return layer == plan.layers.end() ? nullptr : &*layer;
}

Result<std::vector<const ColumnSourceSet*>> FoldPool::polynomial_pieces(const FoldLayer& layer,
                                                                        std::span<const ColumnSourceSet> pieces,
                                                                        std::size_t start) {
  std::vector<const ColumnSourceSet*> sets;
  for (const std::size_t member : layer.members) {
    // The first test keeps member - start from wrapping. With start 5, member 7 takes pieces[2].
    // The result points into the caller's pieces, which must outlive it.
    if (member < start || member - start >= pieces.size()) return invariant_violation("lp14");
    sets.push_back(&pieces[member - start]);
  }
  return sets;
}

}  // namespace zorvek
