// The committed layout of all tables. A table's column groups are cut into runs, each a trace polynomial, and its LogUp
// helper columns form a helper polynomial. A slot of a polynomial holds one column; with zero knowledge, noise slots
// come first. The units of a table that share a slot are told apart by their levels, the powers of a challenge.
//
// Polynomials are numbered as the plan's entries: the main polynomial of every table (so table t's is t), the further
// trace polynomials table by table, the helper polynomials, and last the masks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "commit/fold_plan.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "program/config.h"
#include "program/expansion_table.h"

namespace zorvek {

// A trace polynomial holds the groups [start, end) of a table's expansion table.
struct PoolRun {
  std::size_t table = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

struct PlacedUnit {
  std::size_t shape = 0;  // the polynomial
  std::size_t slot = 0;
  std::size_t level = 0;  // counted through all polynomials
};

struct PoolTable {
  ExpansionTable expansion;                      // with zero knowledge, the packed one
  std::vector<std::optional<PlacedUnit>> units;  // as expansion.units; none for a unit without a slot of its own
  std::size_t num_vars = 0;
  std::size_t table_index = 0;  // also the number of the main polynomial
  std::size_t extra_first = 0;  // the further trace polynomials are [extra_first, extra_end)
  std::size_t extra_end = 0;
  std::optional<std::size_t> helper;  // the helper polynomial
};

struct PoolInput {
  ExpansionTable expansion;  // unpacked
  std::size_t num_vars = 0;
};

struct UnitWeights {
  B256 next_power;            // x^total_levels
  std::vector<B256> weights;  // one for each unit
};

struct FoldPool {
  FoldPlan plan;
  std::vector<PoolTable> tables;
  std::vector<PoolRun> runs;                    // one for each trace polynomial
  std::vector<std::size_t> extra_noise_blocks;  // for each polynomial but the masks: the slots in front of its columns
  std::size_t total_levels = 0;
  std::size_t max_log_width = 0;  // the largest log_slots() of an entry: the number of block challenges

  // The tables are in table order, each with the expansion table that was prepared for it. Without zero knowledge the
  // pool keeps that table; with it, the packed one.
  static Result<FoldPool> build(std::vector<PoolInput> inputs, const ProverConfig& config, CancelFlag cancel = {});

  // A placed unit weighs x^level eq(block challenges, slot), over the slot variables of its polynomial; any other, 0.
  Result<UnitWeights> unit_weights(std::size_t table, const B256& x, std::span<const B256> block_challenges) const;

  // The first layer of that kind, or null when the plan has none.
  const FoldLayer* find_polynomial(LayerKind kind) const;

  // The sets of a first layer's members, when pieces[i] is the set of polynomial start + i. The trace pieces start at
  // 0, the helper and mask sets at runs.size().
  static Result<std::vector<const ColumnSourceSet*>> polynomial_pieces(const FoldLayer& layer,
                                                                       std::span<const ColumnSourceSet> pieces,
                                                                       std::size_t start);
};

}  // namespace zorvek
