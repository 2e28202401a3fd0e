// What a table publishes, and how. The prover computes in polynomial form; the transcript and the proof hold tower
// coordinates. Under zero knowledge a published value is first masked with the next entry of the one-time pad, so the
// order of these calls decides which entry masks which value. A null pad masks nothing.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/error.h"
#include "commit/one_time_pad.h"
#include "field/b256.h"
#include "transcript/transcript.h"

namespace zorvek {

// `num_vars` challenges "r_zerocheck".
std::vector<B256> draw_zerocheck_point(Transcript& transcript, std::size_t num_vars);

// Each value plus the next pad entry, in order.
Result<std::vector<B256>> mask_values(std::span<const B256> values, OneTimePad* pad);

// The same in place, for a list too long to copy.
Result<void> mask_in_place(std::span<B256> values, OneTimePad* pad);

// Masks the values of a round polynomial, of which the first `summed` add up to the claim. Every value but the first
// takes a pad entry; the first is set so that the first `summed` masked values add up to `masked_claim`.
Result<std::vector<B256>> mask_round(std::span<const B256> values, std::size_t summed, const B256& masked_claim,
                                     OneTimePad* pad);

}  // namespace zorvek
