/*
 * Encodes by interpolation and re-evaluation: an inverse transform turns the message into
 * coefficients, and a forward one evaluates them over the larger, shifted domain.
 */
#include "encoding/reed_solomon.h"

#include <bit>

#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"

namespace zorvek {

// With n = 8, index 8 has only bit 3 set, so the shift is b_3, outside the span of b_0 .. b_2.
ReedSolomonCode::ReedSolomonCode(std::size_t message_len, std::size_t domain_len)
    : shift_(cantor_point<B256>(domain_len)), message_len_(message_len), domain_len_(domain_len) {}

Result<ReedSolomonCode> ReedSolomonCode::create(std::size_t message_len, std::size_t domain_len) {
  if (!std::has_single_bit(message_len) || !std::has_single_bit(domain_len)) {
    return protocol_error("ligero", "code and domain lengths must be powers of two");
  }
  // The bound on log_n needs no test: a 64-bit size_t holds no power of two above 2^63.
  if (message_len < 2 || message_len >= domain_len) return protocol_error("ligero", "require 1 <= log_k < log_n <= 63");
  return ReedSolomonCode(message_len, domain_len);
}

Result<void> ReedSolomonCode::encode_in_place(std::span<B256> row) const {
  if (row.size() != domain_len_) return protocol_error("ligero", "row buffer must be domain_len long");
  // Must come first, as the forward transform overwrites the message.
  AdditiveNtt<B256>::inverse(row.first(message_len_), B256{});
  AdditiveNtt<B256>::forward_padded(row, message_len_, shift_);
  return {};
}

}  // namespace zorvek
