// How many bits of security a configuration gives, phase by phase, and the sizes of the outer code. Bits for one query
// are 32.32 fixed-point numbers and are always rounded down, so every build arrives at the same figures. With
// min_security_bits = 0 nothing is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "commit/fold_plan.h"
#include "program/config.h"

namespace zorvek {

inline constexpr std::uint64_t CHALLENGE_FIELD_BITS = 256;

struct SoundnessEstimate {
  std::string_view label;  // of the bound that sets the figure
  std::uint64_t bits = 0;
};

// The fold rounds, in the regime that the plan names: the lesser of the query term and the proximity term.
SoundnessEstimate estimate_fold_soundness(const FoldPlan& plan);

// Whether the plan needs the Johnson regime to reach `min_security_bits`; an error when neither regime does.
Result<bool> needs_johnson_regime(const FoldPlan& plan, std::uint64_t min_security_bits);

// A phase that is broken by at most `bad_count` values of its challenge.
using BadChallengeCount = unsigned __int128;
std::uint64_t phase_security_bits(BadChallengeCount bad_count);
Result<void> check_phase_security(const ProverConfig& config, std::string_view label, BadChallengeCount bad_count);

struct OuterRowShape {
  std::size_t data_slots = 0;
  std::size_t pad_rows = 0;
  std::size_t filler_rows = 0;  // the rows of each of the three wire groups
  std::size_t code_len = 0;
};

struct OuterCodeParams {
  std::size_t data_slots = 0;   // message_len - outer_queries - 1; the rest of a message is random filler
  std::size_t message_len = 0;  // a power of two
  std::size_t code_len = 0;     // 16 message_len
  std::size_t outer_queries = 0;

  static Result<OuterCodeParams> create(const ProverConfig& config, std::size_t masked_scalars,
                                        std::size_t wire_scalars);

  // The rows that these scalars fill.
  Result<OuterRowShape> from_message_length(std::size_t masked_scalars, std::size_t wire_scalars) const;
};

std::uint64_t outer_query_security_bits(const OuterCodeParams& params);
std::uint64_t size_security_bits(const OuterCodeParams& params);

}  // namespace zorvek
