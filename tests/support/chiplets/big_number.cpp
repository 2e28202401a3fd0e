/*
 * Multiplies two 64-limb numbers and divides the double-width product by a modulus, giving
 * quotient and remainder. divide_product feeds the bits of product from the highest down into the
 * remainder, and uses is_below and difference to subtract the modulus when it fits. big_number
 * parses such numbers from text.
 */
#include "support/chiplets/big_number.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/check.h"

namespace zorvek::test {
namespace {

constexpr std::size_t LIMBS = std::tuple_size_v<BigNumber>;

std::array<std::uint32_t, 2 * LIMBS> product(const BigNumber& a, const BigNumber& b) {
  std::array<std::uint32_t, 2 * LIMBS> limbs{};
  for (std::size_t i = 0; i < LIMBS; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < LIMBS; ++j) {
      // Cannot overflow: (2^32 - 1)^2 plus two values of 2^32 - 1 is exactly 2^64 - 1.
      carry += std::uint64_t{a[i]} * b[j] + limbs[i + j];
      limbs[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    limbs[i + LIMBS] = static_cast<std::uint32_t>(carry);
  }
  return limbs;
}

// x = 2 x + bit. Returns the bit that leaves at the top.
bool shift_in(BigNumber& x, bool bit) {
  for (std::uint32_t& limb : x) {
    const bool top = (limb >> 31) != 0;
    limb = (limb << 1) | (bit ? 1 : 0);
    bit = top;
  }
  return bit;
}

}  // namespace

BigNumber big_number(std::string_view hex) {
  BigNumber number{};
  // Takes eight digits from the end per limb: 123456789 gives limbs 0x23456789 and 0x1. A 65th
  // limb makes at() throw; empty text gives zero.
  for (std::size_t i = 0; !hex.empty(); ++i) {
    const std::size_t digits = std::min<std::size_t>(hex.size(), 8);
    number.at(i) = static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(hex.size() - digits)), nullptr, 16));
    hex.remove_suffix(digits);
  }
  return number;
}

bool is_below(const BigNumber& x, const BigNumber& y) {
  return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
}

BigNumber difference(const BigNumber& x, const BigNumber& y) {
  BigNumber limbs{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < LIMBS; ++i) {
    const std::uint64_t limb = std::uint64_t{x[i]} - y[i] - borrow;
    limbs[i] = static_cast<std::uint32_t>(limb);
    // A negative result wraps and sets bit 63: 0 - 1 gives limb 0xffffffff and borrow 1.
    borrow = limb >> 63;
  }
  return limbs;
}

// Long division, one bit at a time.
BigDivision divide_product(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  ZORVEK_CHECK(is_below(a, n) && is_below(b, n), "the factors must be below the modulus");
  const auto dividend = product(a, b);
  BigDivision division;
  for (std::size_t i = 32 * dividend.size(); i-- > 0;) {
    // The old remainder is below n, so doubling it and adding a bit stays below 2 n and one
    // subtraction suffices. On overflow, the wrap in difference makes up for the lost 2^2048.
    const bool overflow = shift_in(division.remainder, ((dividend[i / 32] >> (i % 32)) & 1) != 0);
    const bool fits = overflow || !is_below(division.remainder, n);
    if (fits) division.remainder = difference(division.remainder, n);
    shift_in(division.quotient, fits);
  }
  return division;
}

}  // namespace zorvek::test
