// The two matrices that the outer layer commits to. A row's message has k slots: m data slots, then k - m random ones,
// which is more than the columns that will be opened.
//
//   pad rows   R rows       the one-time pad                           "pad_root", right after the trace
//   aux rows   3 g rows     the x, then the y, then the z of the wires "aux_root", when all else has been proved
//              5 rows       the masks of the opening (opening.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "commit/one_time_pad.h"
#include "commit/soundness.h"
#include "outer/outer_counts.h"
#include "outer/rows/row_commitment.h"
#include "outer/wires.h"
#include "program/config.h"
#include "transcript/merkle/merkle_tree.h"
#include "transcript/transcript.h"

namespace zorvek {

// M0, M2 and M4 are random. M1 is random with the sum zero, and M3 is zero in its data slots.
enum class MaskRow : std::uint8_t { M0, M1, M2, M3, M4 };
inline constexpr std::size_t MASK_ROWS = 5;

// Its number among the aux rows.
inline std::size_t aux_row(const OuterRowShape& shape, MaskRow mask) {
  return 3 * shape.filler_rows + std::to_underlying(mask);
}

// The pad rows follow from the pad and the seed of their random slots, so the coefficients of tall ones are not kept
// from the commitment to the opening, where `pad_row_coefficients` makes them again.
struct PadCommitment {
  OneTimePad pad;
  OuterScalarCounts counts;
  OuterCodeParams params;
  OuterRowShape shape;
  MerkleTree tree;
  Seed filler_seed;
  std::optional<RowMatrix> coefficients;  // unless they are tall
};

// Draws the pad, commits to it and absorbs "pad_root".
Result<PadCommitment> commit_pad_rows(const OuterScalarCounts& counts, const ProverConfig& config,
                                      const Seed& root_seed, Transcript& transcript, CancelFlag cancel);

// The coefficients of the committed pad rows.
Result<RowMatrix> pad_row_coefficients(const PadCommitment& pad, CancelFlag cancel = {});

// Absorbs "aux_root".
Result<OuterRowCommitment> commit_aux_rows(const PadCommitment& pad, std::span<const WireTriple> wires,
                                           const Seed& root_seed, Transcript& transcript, CancelFlag cancel);

}  // namespace zorvek
