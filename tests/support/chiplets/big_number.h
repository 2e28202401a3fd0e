// Unsigned 2048-bit numbers, with the little arithmetic that a modexp witness needs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorvek::test {

// Limbs, lowest first.
using BigNumber = std::array<std::uint32_t, 64>;

// From at most 512 hexadecimal digits, highest first.
BigNumber big_number(std::string_view hex);

bool is_below(const BigNumber& x, const BigNumber& y);

// x - y, modulo 2^2048.
BigNumber difference(const BigNumber& x, const BigNumber& y);

struct BigDivision {
  BigNumber quotient{};
  BigNumber remainder{};
};

// a b divided by n, for a and b below n.
BigDivision divide_product(const BigNumber& a, const BigNumber& b, const BigNumber& n);

}  // namespace zorvek::test
