/*
 * Builds the tables of powers of zeta that the transforms and the products of residue pairs use.
 * The second table is computed entry by entry from the first, so both share its bit-reversed
 * order.
 */
#include "chiplets/pqc/ntt_params.h"

#include "base/bits.h"

namespace zorvek {
namespace {

// The factors are 64 bits wide, so the product of two 32-bit values cannot overflow before it is
// reduced.
std::uint32_t mulmod(std::uint64_t x, std::uint64_t y, std::uint32_t q) {
  return static_cast<std::uint32_t>(x * y % q);
}

std::size_t reverse_bits(std::size_t value, std::size_t width) {
  std::size_t reversed = 0;
  for (std::size_t i = 0; i < width; ++i) reversed |= ((value >> i) & 1) << (width - 1 - i);
  return reversed;
}

}  // namespace

std::vector<std::uint32_t> twiddle_table(const NttParams& params) {
  std::vector<std::uint32_t> table(pow2(params.layers));
  std::uint32_t power = 1;
  for (std::size_t exponent = 0; exponent < table.size(); ++exponent) {
    // With 7 layers, exponent 1 lands at index 64 and exponent 64 at index 1.
    table[reverse_bits(exponent, params.layers)] = power;
    power = mulmod(power, params.zeta, params.q);
  }
  return table;
}

std::vector<std::uint32_t> gamma_table(const NttParams& params) {
  std::vector<std::uint32_t> table = twiddle_table(params);
  // Squaring zeta^rev(k) doubles the exponent, and one more zeta makes it odd: entry 0 is zeta,
  // entry 1 is zeta^129 for 7 layers.
  for (std::uint32_t& entry : table) entry = mulmod(mulmod(entry, entry, params.q), params.zeta, params.q);
  return table;
}

}  // namespace zorvek
