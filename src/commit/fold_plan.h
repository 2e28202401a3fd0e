// The schedule of the fold commitment. With a = fold_arity_log, rho = log_inv_rate and c the variable count of the
// largest polynomial, every polynomial is padded to P >= c - a variables and encoded at rate 2^-rho. The first fold
// round binds a variables and leaves one message of c - a variables; every further round commits to its message and
// binds a more. One Merkle tree is a layer: the first layers hold the polynomials, the round layers the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "encoding/column_source.h"
#include "field/column_type.h"
#include "program/config.h"

namespace zorvek {

inline constexpr std::size_t MAX_FOLD_ARITY_LOG = 4;
inline constexpr std::size_t MAX_CODEWORD_VARS = 63;

enum class PolynomialKind : std::uint8_t { Trace, Helper, Mask };

// A polynomial is 2^log_blocks blocks (its slots) of 2^log_block_rows rows, one column of a table each.
struct PolynomialShape {
  std::size_t log_block_rows = 0;
  std::size_t log_blocks = 0;
  std::size_t noise_blocks = 0;  // the leading blocks, which are pseudo-random
  PolynomialKind kind = PolynomialKind::Trace;
  LaneKind min_lane = LaneKind::B32;

  std::size_t num_vars() const { return log_block_rows + log_blocks; }
};

struct FoldPlanEntry {
  std::size_t padded_vars = 0;    // P
  std::size_t leaf_log = 0;       // P - (c - a): a leaf of the first layer holds 2^leaf_log words of the codeword
  std::uint64_t noise_cells = 0;  // the random cells that hide all that the opening reveals of the polynomial
  PolynomialShape shape;
  LaneKind lane = LaneKind::B32;

  // The variables that select a slot, padding included.
  std::size_t log_slots() const { return padded_vars - shape.log_block_rows; }
  std::size_t leaf_bytes() const { return lane_kind_bytes(lane) << leaf_log; }
  bool describes(const ColumnSourceSet& set) const { return set.num_vars() == padded_vars && set.lane_kind() == lane; }
};

enum class LayerKind : std::uint8_t {
  Trace,   // a first layer: the trace polynomials
  Helper,  // a first layer: the helper polynomials and the masks
  Round,   // the message left by a fold round
};

struct FoldLayer {
  LayerKind kind = LayerKind::Trace;
  std::vector<std::size_t> members;  // the entries whose codewords share the leaves of a first layer
  std::size_t round = 0;             // the fold rounds that come before the layer: 0 for a first layer
  std::size_t leaf_bytes = 0;
  std::size_t log_leaves = 0;
  std::size_t cap_depth = 0;
};

struct FoldPlan {
  std::vector<FoldPlanEntry> entries;  // one for each shape; with zero knowledge, two masks follow
  std::vector<FoldLayer> layers;       // the first layers that have members, then the round layers in order
  std::size_t largest_vars = 0;        // c
  std::size_t final_vars = 0;          // of the message that is sent in the clear
  std::size_t fold_arity_log = 0;
  std::size_t log_inv_rate = 0;
  std::size_t num_queries = 0;
  bool johnson = false;  // the soundness estimate needs the Johnson regime; the proof is the same either way

  static Result<FoldPlan> create(const ProverConfig& config, std::span<const PolynomialShape> shapes);

  // What `create` would ask of each shape, whether or not its noise blocks can hold that many.
  static Result<std::vector<std::uint64_t>> noise_cells(const ProverConfig& config,
                                                        std::span<const PolynomialShape> shapes);

  std::size_t fold_rounds() const { return (largest_vars - final_vars) / fold_arity_log; }
};

// The noise that hides a polynomial with 2^leaf_log words in a leaf: ((num_queries + 2) << leaf_log) + 1, saturating.
std::uint64_t noise_cells_for_leaves(std::uint64_t num_queries, std::size_t leaf_log);

// A layer's tree is stored down to the roots of its subtrees of 2^split_depth leaves. No subtree spans two cosets of
// the code or reaches above the cap.
std::size_t split_depth(const FoldPlan& plan, const FoldLayer& layer);

}  // namespace zorvek
