/*
 * Turns the parameters of the fold and of the outer code into bits of security, in integer
 * arithmetic. Query terms multiply the bits of one query by the number of queries; challenge terms
 * subtract the logarithm of the number of bad values from the field's 256 bits. Where a phase has
 * both, the lesser one counts, and require compares it with the configured minimum. The outer code
 * is sized first and judged afterwards, from the sizes chosen.
 */
#include "commit/soundness.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/bits.h"

namespace zorvek {
namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t MAX_OUTER_CODE_LOG = 24;
constexpr std::uint64_t OUTER_INV_RATE = 16;

// log2(129/128) in 32.32, rounded up: the price of keeping a distance from the Johnson radius.
constexpr std::uint64_t JOHNSON_SLACK = 48220695;

// log2(numerator / denominator) in 32.32, for a ratio in [1, 2). The ratio is held with 60 fractional bits; squaring it
// doubles its logarithm, so every squaring yields one bit.
std::uint64_t log2_fraction(Wide numerator, Wide denominator) {
  Wide ratio = (numerator << 60) / denominator;
  std::uint64_t fraction = 0;
  for (int step = 0; step < 32; ++step) {
    // The ratio lies in [2^60, 2^61), so its square stays below 2^122 and fits. A square of 2 or
    // more yields a one and is halved: 1.5 squares to 2.25, goes on as 1.125, and the bits begin
    // 1001.
    const Wide square = ratio * ratio;
    const unsigned bit = square >> 121 != 0 ? 1 : 0;
    fraction = 2 * fraction + bit;
    ratio = square >> (60 + bit);
  }
  return fraction;
}

std::uint64_t query_bits(std::uint64_t queries, std::uint64_t bits_per_query) {
  return static_cast<std::uint64_t>(
      std::min<Wide>((Wide{queries} * bits_per_query) >> 32, std::numeric_limits<std::uint64_t>::max()));
}

// The security of a challenge that has 2^log_bad bad values.
std::uint64_t challenge_bits(std::uint64_t log_bad) {
  return CHALLENGE_FIELD_BITS - std::min(log_bad, CHALLENGE_FIELD_BITS);
}

struct Regime {
  SoundnessEstimate queries;
  SoundnessEstimate proximity;

  SoundnessEstimate weakest() const { return proximity.bits < queries.bits ? proximity : queries; }
};

std::uint64_t batching_bits(const FoldPlan& plan) { return std::bit_width(plan.entries.size() + 1); }

// A word beyond the unique-decoding radius passes a query with probability at most (1 + rate) / 2.
Regime unique_decoding(const FoldPlan& plan) {
  const Wide inv_rate = Wide{1} << plan.log_inv_rate;
  // With a rate of 1/4 the ratio is 8/5, or about 0.678 bits a query, so 100 queries give 67 bits.
  return {{"fold queries", query_bits(plan.num_queries, log2_fraction(2 * inv_rate, inv_rate + 1))},
          {"fold proximity", challenge_bits(plan.largest_vars + plan.log_inv_rate + batching_bits(plan))}};
}

// Near the Johnson radius that probability is (129/128) sqrt(rate), but far more folding challenges are bad.
Regime johnson(const FoldPlan& plan) {
  const std::uint64_t rho = plan.log_inv_rate;
  // rho << 31 is rho / 2 in 32.32. The maximum keeps the difference from wrapping at rho = 0,
  // where a query then counts for nothing. At rho = 2 a query gives about 0.989 bits, and 100
  // queries give 98.
  const std::uint64_t bits_per_query = std::max(rho << 31, JOHNSON_SLACK) - JOHNSON_SLACK;
  const std::uint64_t log_bad = 3 * rho / 2 + 2 * (plan.largest_vars + rho) + 41 + batching_bits(plan);
  return {{"fold queries (Johnson)", query_bits(plan.num_queries, bits_per_query)},
          {"fold proximity (Johnson)", challenge_bits(log_bad)}};
}

Result<void> require(const SoundnessEstimate& estimate, std::uint64_t min_security_bits) {
  if (estimate.bits >= min_security_bits) return {};
  return fail(ConfigError::SecurityTooLow{estimate.label, estimate.bits, min_security_bits});
}

}  // namespace

SoundnessEstimate estimate_fold_soundness(const FoldPlan& plan) {
  return (plan.johnson ? johnson(plan) : unique_decoding(plan)).weakest();
}

Result<bool> needs_johnson_regime(const FoldPlan& plan, std::uint64_t min_security_bits) {
  const SoundnessEstimate unique = unique_decoding(plan).weakest();
  const Regime list = johnson(plan);
  // The proximity term does not depend on the number of queries. When it falls short in the
  // Johnson regime, that regime is ruled out and the error reports unique decoding instead. When
  // the regime is chosen, its query term is still checked below.
  const bool use_johnson = unique.bits < min_security_bits && list.proximity.bits >= min_security_bits;
  ZORVEK_TRY(require(use_johnson ? list.weakest() : unique, min_security_bits));
  return use_johnson;
}

std::uint64_t phase_security_bits(BadChallengeCount bad_count) {
  // Ends as the least log_bad with 2^log_bad >= bad_count, so 5 bad values count as 2^3 and leave
  // 253 bits. The limit of 128 keeps the shift within the width of Wide.
  std::uint64_t log_bad = 0;
  while (log_bad < 128 && (Wide{1} << log_bad) < bad_count) ++log_bad;
  return challenge_bits(log_bad);
}

Result<void> check_phase_security(const ProverConfig& config, std::string_view label, BadChallengeCount bad_count) {
  return require({label, phase_security_bits(bad_count)}, config.min_security_bits);
}

Result<OuterCodeParams> OuterCodeParams::create(const ProverConfig& config, std::size_t masked_scalars,
                                                std::size_t wire_scalars) {
  if (masked_scalars == 0) return fail(ConfigError::NoMaskedScalars{});
  if (config.outer_queries == 0) return fail(ConfigError::ZeroOuterQueries{});

  const std::size_t min_data_slots = std::max<std::size_t>(div_ceil(saturating_mul(wire_scalars, 3), 32), 1);
  const std::size_t min_message_len = saturating_add(config.outer_queries, min_data_slots + 1);
  if (min_message_len > pow2(MAX_OUTER_CODE_LOG) / OUTER_INV_RATE) {
    return fail(ConfigError::OuterCodeTooLong{min_message_len, MAX_OUTER_CODE_LOG});
  }

  // The limit above is itself a power of two, so rounding up cannot exceed it. With 200 queries
  // and 1000 wire scalars, 94 data slots are needed; 295 is rounded up to 512, which leaves 311
  // data slots and a code of 8192.
  const std::size_t message_len = std::bit_ceil(min_message_len);
  const OuterCodeParams params{.data_slots = message_len - config.outer_queries - 1,
                               .message_len = message_len,
                               .code_len = OUTER_INV_RATE * message_len,
                               .outer_queries = config.outer_queries};
  const std::uint64_t bits = std::min(outer_query_security_bits(params), size_security_bits(params));
  ZORVEK_TRY(require({"outer", bits}, config.min_security_bits));
  return params;
}

Result<OuterRowShape> OuterCodeParams::from_message_length(std::size_t masked_scalars, std::size_t wire_scalars) const {
  if (data_slots == 0) return protocol_error("outer", "message length must be positive");
  return OuterRowShape{.data_slots = data_slots,
                       .pad_rows = div_ceil(masked_scalars, data_slots),
                       .filler_rows = std::max<std::size_t>(div_ceil(wire_scalars, data_slots), 1),
                       .code_len = code_len};
}

// Unique decoding for the code of the products of two messages, whose rate is 2 message_len / code_len.
std::uint64_t outer_query_security_bits(const OuterCodeParams& params) {
  // At code_len = 16 message_len the ratio is 16/9, or about 0.83 bits a query: 200 queries give
  // 166.
  const std::uint64_t bits_per_query =
      log2_fraction(Wide{2} * params.code_len, params.code_len + Wide{2} * params.message_len);
  return std::min(CHALLENGE_FIELD_BITS, query_bits(params.outer_queries, bits_per_query));
}

std::uint64_t size_security_bits(const OuterCodeParams& params) { return challenge_bits(ceil_log2(params.code_len)); }

}  // namespace zorvek
