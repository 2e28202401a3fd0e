/*
 * Turns the sizes of a program's tables and of its fold pool into counts of bad challenges, and
 * those counts into security bits. The bus count is a sum over the tables, while the skip,
 * zerocheck and sumcheck counts keep the largest that any table gives. These counts and the two of
 * the eval batch pass through one lambda, which applies the list factor before it checks them. The
 * outer layer is measured apart, from its own code parameters.
 */
#include "prover/phase_plan.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "commit/soundness.h"
#include "outer/outer_counts.h"
#include "skip/skip_plan.h"

namespace zorvek {
namespace {

using Count = BadChallengeCount;

// The least L with 4 L^2 >= 129^2 2^log_inv_rate in the Johnson regime; 1 under unique decoding.
Count list_size(const FoldPlan& plan) {
  // With log_inv_rate 1 the right side is 33282: a size of 91 gives 33124 and 92 gives 33856, so
  // the result is 92. Integers avoid a rounded square root.
  Count size = 1;
  while (plan.johnson && 4 * size * size < (Count{129} * 129) << plan.log_inv_rate) ++size;
  return size;
}

// The degree of all bus keys in the bus challenges, plus that of each Lookup bus in its point.
Count bus_draw_count(const Program& program, std::span<const TableShape> shapes) {
  Count count = 0;
  std::map<std::string_view, std::size_t> lookup_vars;
  for (std::size_t t = 0; t < shapes.size(); ++t) {
    const std::size_t num_vars = shapes[t].num_vars;
    for (const PermutationCheck& endpoint : program.table(t).permutation_checks) {
      // A narrower key still counts as 2. A width of 3 in a table of 2^10 rows adds 3072.
      const Count key_width = std::max<std::size_t>(bus_key_width(endpoint.spec), 2);
      count = saturating_add(count, saturating_mul(key_width, Count{1} << num_vars));
      if (endpoint.spec.kind == BusKind::Lookup) {
        // A Lookup bus counts once, with the variables of its largest table: endpoints in tables
        // of 10 and 14 variables add 14 in the end, not 24. A new bus starts at 0.
        std::size_t& largest = lookup_vars[endpoint.bus_id];
        largest = std::max(largest, num_vars);
      }
    }
  }
  for (const auto& [bus_id, num_vars] : lookup_vars) count = saturating_add(count, num_vars);
  return count;
}

Count eval_batch_draw_count(const FoldPool& pool, std::span<const TableShape> shapes) {
  const std::size_t lane_mix = std::ranges::any_of(shapes, &TableShape::has_narrow_columns) ? 8 : 0;
  // The guard keeps the unsigned subtraction from wrapping at zero levels. Three levels give 5.
  const std::size_t level_powers = pool.total_levels > 0 ? 2 * pool.total_levels - 1 : 0;
  return pool.max_log_width + lane_mix + level_powers;
}

}  // namespace

Result<PhasePlan> plan_phases(const ProverConfig& config, const FoldPool& pool, const Program& program,
                              std::span<const TableShape> shapes) {
  std::size_t skip_round = 0;
  std::size_t zerocheck_draw = 0;
  std::size_t sumcheck_round = 0;
  for (std::size_t t = 0; t < shapes.size(); ++t) {
    const TableShape& shape = shapes[t];
    const TableDef& table = program.table(t);
    const std::size_t alpha_powers = table.constraint_ast.roots.size() + table.boundary_constraints.size() +
                                     (config.zero_knowledge ? 1 : 0) + 2 * shape.unit_count;
    skip_round = std::max(skip_round, SkipPlan::choose(shape).domain_size());
    // For example, 10 roots, 2 boundary constraints, zero knowledge and 3 units make 19 powers,
    // and 20 variables raise the count to 39.
    zerocheck_draw = std::max(zerocheck_draw, alpha_powers + shape.num_vars);
    sumcheck_round = std::max(sumcheck_round, shape.m + (shape.has_narrow_columns ? 1 : 0));
  }

  const Count list = list_size(pool.plan);
  const auto checked_bits = [&](std::string_view label, Count count) -> Result<std::uint64_t> {
    const Count bad = saturating_mul(count, list);
    ZORVEK_TRY(check_phase_security(config, label, bad));
    return phase_security_bits(bad);
  };

  PhasePlan plan;
  if (skip_round != 0) plan.skip_round_bits = ZORVEK_TRY(checked_bits("skip round", skip_round));
  plan.bus_draw_bits = ZORVEK_TRY(checked_bits("bus draw", bus_draw_count(program, shapes)));
  plan.zerocheck_draw_bits = ZORVEK_TRY(checked_bits("zerocheck draw", zerocheck_draw));
  plan.sumcheck_round_bits = ZORVEK_TRY(checked_bits("sumcheck round", sumcheck_round));
  plan.eval_batch_draw_bits = ZORVEK_TRY(checked_bits("eval batch draw", eval_batch_draw_count(pool, shapes)));
  // This count does not depend on the tables, but it still takes the list factor: with a list of
  // 92 it becomes 184.
  plan.eval_sumcheck_round_bits = ZORVEK_TRY(checked_bits("eval sumcheck round", 2));
  if (config.zero_knowledge) {
    const OuterScalarCounts counts = outer_scalar_counts(shapes, pool.plan.largest_vars);
    const OuterCodeParams params = ZORVEK_TRY(OuterCodeParams::create(config, counts.masked, counts.wires));
    plan.outer_bits = std::min(outer_query_security_bits(params), size_security_bits(params));
  }
  return plan;
}

}  // namespace zorvek
