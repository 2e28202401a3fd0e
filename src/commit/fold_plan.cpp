/*
 * Turns polynomial shapes into the schedule of the fold commitment, or into an error when the
 * configuration cannot carry them. FoldPlan::create first settles c and the number of rounds, then
 * makes an entry for each polynomial, and then builds the layers, whose leaf sizes come from the
 * entries. FoldPlan::noise_cells uses the same leaf arithmetic, so both ask for the same noise.
 */
#include "commit/fold_plan.h"

#include <algorithm>
#include <utility>

#include "base/bits.h"
#include "commit/soundness.h"
#include "field/b256.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {
namespace {

// One mask for each B128 half of the folded message.
constexpr std::size_t MASK_POLYNOMIALS = 2;

// A smaller early_stop_vars could make final_vars wrap below zero: with c = 10, a = 4 and a stop
// at 0, three rounds would bind 12 variables.
Result<void> check_arity(const ProverConfig& config) {
  const std::size_t a = config.fold_arity_log;
  if (a == 0 || a > MAX_FOLD_ARITY_LOG) return fail(ConfigError::FoldArityOutOfRange{a});
  if (config.early_stop_vars < a - 1) return fail(ConfigError::EarlyStopTooSmall{config.early_stop_vars, a});
  return {};
}

std::size_t largest_var_count(std::span<const PolynomialShape> shapes) {
  std::size_t largest = 0;
  for (const PolynomialShape& shape : shapes) largest = std::max(largest, shape.num_vars());
  return largest;
}

// P - (c - a), in a form that also serves while c is still below a.
std::size_t leaf_log_of(const PolynomialShape& shape, std::size_t c, std::size_t a) {
  // With c = 20 and a = 4, 18 variables give 2, and 16 or fewer give 0.
  return a - std::min(a, c - shape.num_vars());
}

std::uint64_t noise_cells_of(const ProverConfig& config, const PolynomialShape& shape, std::size_t c) {
  if (!config.zero_knowledge || shape.kind == PolynomialKind::Mask) return 0;
  return noise_cells_for_leaves(config.num_queries, leaf_log_of(shape, c, config.fold_arity_log));
}

// Without zero knowledge, the narrowest field that holds the cells and has a point for every word of the codeword.
LaneKind lane_of(const ProverConfig& config, const PolynomialShape& shape, std::size_t padded_vars) {
  if (config.zero_knowledge) return LaneKind::B128;
  return std::max(shape.min_lane, padded_vars + config.log_inv_rate <= 32 ? LaneKind::B32 : LaneKind::B64);
}

Result<FoldPlanEntry> make_entry(const ProverConfig& config, const PolynomialShape& shape, std::size_t index,
                                 std::size_t c) {
  const std::size_t leaf_log = leaf_log_of(shape, c, config.fold_arity_log);
  const std::size_t padded_vars = c - config.fold_arity_log + leaf_log;
  const std::uint64_t noise_cells = noise_cells_of(config, shape, c);
  // Noise fills whole blocks: 409 cells in blocks of 256 rows take 2.
  if (shape.noise_blocks < div_ceil(noise_cells, pow2(shape.log_block_rows))) {
    return fail(ConfigError::NoiseCellsDontFit{index, shape.log_block_rows, noise_cells});
  }
  return FoldPlanEntry{padded_vars, leaf_log, noise_cells, shape, lane_of(config, shape, padded_vars)};
}

FoldLayer make_layer(const FoldPlan& plan, LayerKind kind, std::size_t round) {
  // P + rho - leaf_log is c - a + rho for every entry, so codewords of different lengths can share
  // leaves. With c = 20, rho = 1 and a = 4, a first layer has 2^17 leaves and round 1 has 2^13.
  const std::size_t log_leaves = plan.largest_vars + plan.log_inv_rate - (round + 1) * plan.fold_arity_log;
  FoldLayer layer{.kind = kind,
                  .round = round,
                  .log_leaves = log_leaves,
                  .cap_depth = merkle_cap_depth(plan.num_queries, log_leaves)};
  if (kind == LayerKind::Round) {
    layer.leaf_bytes = sizeof(B256) << plan.fold_arity_log;
    return layer;
  }
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    if ((plan.entries[i].shape.kind == PolynomialKind::Trace) != (kind == LayerKind::Trace)) continue;
    layer.members.push_back(i);
    layer.leaf_bytes += plan.entries[i].leaf_bytes();
  }
  return layer;
}

}  // namespace

std::uint64_t noise_cells_for_leaves(std::uint64_t num_queries, std::size_t leaf_log) {
  // Saturation keeps a huge query count from wrapping to a small demand. 100 queries and leaf_log
  // 2 give 102 * 4 + 1 = 409.
  return saturating_add(saturating_mul(saturating_add(num_queries, 2), pow2(leaf_log)), 1);
}

Result<FoldPlan> FoldPlan::create(const ProverConfig& config, std::span<const PolynomialShape> shapes) {
  ZORVEK_TRY(check_arity(config));
  const std::size_t a = config.fold_arity_log;
  const std::size_t c = largest_var_count(shapes);
  if (c < a) return fail(ConfigError::TooFewVariables{c, a});
  if (saturating_add(c, config.log_inv_rate) > MAX_CODEWORD_VARS) {
    return fail(ConfigError::CodewordIndexOverflow{c, config.log_inv_rate});
  }

  // Fold until at most early_stop_vars variables are left, but at least once.
  const std::size_t rounds = div_ceil(c - std::min(c - a, config.early_stop_vars), a);
  // With c = 20, a = 4 and a stop at 6, 14 variables must go: four rounds, which leave 4.
  FoldPlan plan{.largest_vars = c,
                .final_vars = c - a * rounds,
                .fold_arity_log = a,
                .log_inv_rate = config.log_inv_rate,
                .num_queries = config.num_queries};

  std::vector<PolynomialShape> all_shapes(shapes.begin(), shapes.end());
  if (config.zero_knowledge) {
    // A mask gets leaf_log 0 and a single slot, and is too small to change c.
    const PolynomialShape mask{.log_block_rows = c - a, .kind = PolynomialKind::Mask, .min_lane = LaneKind::B128};
    all_shapes.insert(all_shapes.end(), MASK_POLYNOMIALS, mask);
  }
  for (const PolynomialShape& shape : all_shapes) {
    plan.entries.push_back(ZORVEK_TRY(make_entry(config, shape, plan.entries.size(), c)));
  }

  for (const LayerKind kind : {LayerKind::Trace, LayerKind::Helper}) {
    FoldLayer layer = make_layer(plan, kind, 0);
    if (!layer.members.empty()) plan.layers.push_back(std::move(layer));
  }
  // The last round gets no layer, since its message is sent in the clear.
  for (std::size_t round = 1; round < rounds; ++round) plan.layers.push_back(make_layer(plan, LayerKind::Round, round));

  plan.johnson = ZORVEK_TRY(needs_johnson_regime(plan, config.min_security_bits));
  return plan;
}

Result<std::vector<std::uint64_t>> FoldPlan::noise_cells(const ProverConfig& config,
                                                         std::span<const PolynomialShape> shapes) {
  ZORVEK_TRY(check_arity(config));
  const std::size_t c = largest_var_count(shapes);
  std::vector<std::uint64_t> cells;
  cells.reserve(shapes.size());
  // The counts hold for these shapes only. A polynomial that gains variables to make room for
  // noise can raise its own leaf_log, and with it the demand.
  for (const PolynomialShape& shape : shapes) cells.push_back(noise_cells_of(config, shape, c));
  return cells;
}

std::size_t split_depth(const FoldPlan& plan, const FoldLayer& layer) {
  constexpr std::size_t WHOLE_TREE_LOG = 16;
  constexpr std::size_t MAX_SPLIT_DEPTH = 6;
  const std::size_t n = layer.log_leaves;
  // Up to 2^16 leaves the first term is 0 and the tree is stored down to its leaves; 2^20 leaves
  // allow subtrees of 2^4 at most. In a layer of the plan log_leaves is at least rho, so that term
  // cannot wrap.
  return std::min({n - std::min(n, WHOLE_TREE_LOG), n - layer.cap_depth, n - plan.log_inv_rate, MAX_SPLIT_DEPTH});
}

}  // namespace zorvek
