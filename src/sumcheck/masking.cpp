/*
 * Draws the zerocheck point from the transcript, and adds one-time pad entries to values due for
 * publication.
 */
#include "sumcheck/masking.h"

#include "base/check.h"

namespace zorvek {

std::vector<B256> draw_zerocheck_point(Transcript& transcript, std::size_t num_vars) {
  return transcript.challenge_elements("r_zerocheck", num_vars);
}

Result<std::vector<B256>> mask_values(std::span<const B256> values, OneTimePad* pad) {
  std::vector<B256> masked(values.begin(), values.end());
  ZORVEK_TRY(mask_in_place(masked, pad));
  return masked;
}

Result<void> mask_in_place(std::span<B256> values, OneTimePad* pad) {
  if (pad == nullptr) return {};
  // If the pad fails midway, the values before that one are already changed.
  for (B256& value : values) value += ZORVEK_TRY(pad->take());
  return {};
}

Result<std::vector<B256>> mask_round(std::span<const B256> values, std::size_t summed, const B256& masked_claim,
                                     OneTimePad* pad) {
  ZORVEK_CHECK(summed >= 1 && summed <= values.size(), "a round has fewer values than its sum rule covers");
  std::vector<B256> masked(values.begin(), values.end());
  if (pad == nullptr) return masked;
  // Addition is its own inverse here, so adding the other summed values to the claim gives the
  // first: with summed = 2, masked[0] = masked_claim + masked[1].
  masked[0] = masked_claim;
  for (std::size_t i = 1; i < masked.size(); ++i) {
    masked[i] += ZORVEK_TRY(pad->take());
    if (i < summed) masked[0] += masked[i];
  }
  return masked;
}

}  // namespace zorvek
