/*
 * Decides how many witness bits each arithmetic gadget needs and assigns their columns. The
 * modulus is split into signed powers of two, and the widths of the partial products follow from
 * those digits. Columns are handed out in the order of the calls, so reordering them moves every
 * later run, and the constraints find their cells only through these layouts.
 */
#include "chiplets/pqc/gadget_layout.h"

#include <algorithm>
#include <bit>
#include <span>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {
namespace {

// The widths of a multiplication by a constant, one for each digit after the first.
struct MulConstLayout {
  std::vector<std::size_t> result_widths;  // of the partial product that the digit leaves
  std::vector<std::size_t> chain_widths;   // of its addition, or of the wider operand of its subtraction
};

// Follows the largest operand through the digits. For q = 3329 and 12 bits the factor goes 4096,
// 3072, 3328, 3329; the last product, 3329 * 4095 = 13632255, needs 24 bits, as do those before
// it.
MulConstLayout mul_const_layout(std::size_t operand_width, std::span<const NafDigit> digits) {
  const std::uint64_t largest_operand = pow2(operand_width) - 1;
  std::uint64_t factor = pow2(digits[0].position);
  std::size_t width = operand_width + digits[0].position;
  MulConstLayout layout;
  for (const auto& [position, negative] : digits.subspan(1)) {
    const std::size_t previous_width = width;
    factor = negative ? factor - pow2(position) : factor + pow2(position);
    width = std::bit_width(factor * largest_operand);
    layout.result_widths.push_back(width);
    // A subtraction must cover all bits of both operands, even where its result is narrower. A sum
    // is at least as wide as either summand, so its own width is enough.
    layout.chain_widths.push_back(negative ? std::max(previous_width, operand_width + position) : width);
  }
  return layout;
}

}  // namespace

std::vector<NafDigit> naf_digits(std::uint32_t value) {
  std::vector<NafDigit> digits;
  for (std::uint64_t rest = value, position = 0; rest != 0; rest /= 2, ++position) {
    if (rest % 2 == 0) continue;
    // A rest of 3 modulo 4 takes the digit -1, and adding 1 makes it divisible by 4, so the next
    // digit is zero. For 7 this gives -2^0, then 8 is halved down to 1 at position 3: 7 = 2^3 -
    // 2^0. The rest has 64 bits, so adding 1 cannot wrap.
    const bool negative = rest % 4 == 3;
    digits.push_back({position, negative});
    rest = negative ? rest + 1 : rest - 1;
  }
  std::ranges::reverse(digits);
  return digits;
}

Modulus::Modulus(std::uint32_t value) : q(value), coef_bits(std::bit_width(value)), digits(naf_digits(value)) {
  ZORVEK_CHECK(q > 1 && q % 2 == 1, "a modulus must be odd and above 1");
}

ModAddBits ModAddBits::allocate(ColumnCounter& columns, std::size_t width) {
  // Braced initializers run from left to right, which fixes the column order. The bound check
  // needs one borrow fewer than there are bits, because the borrow out of the top bit is
  // constrained to zero without a cell.
  return {.carry = columns.take(width),
          .borrow = columns.take(width),
          .reduce = columns.take_one(),
          .bound_borrows = columns.take(width - 1)};
}

SchoolbookMulBits SchoolbookMulBits::allocate(ColumnCounter& columns, std::size_t a_width, std::size_t b_width) {
  SchoolbookMulBits bits;
  bits.pp0 = columns.take(a_width);
  // The last stage gets carries but no sum, since it writes to the product. Two 12-bit factors
  // take ten sums of 14 to 23 bits and eleven carry runs of 14 to 24.
  for (std::size_t d = 1; d + 1 < b_width; ++d) bits.sums.push_back(columns.take(a_width + d + 1));
  for (std::size_t d = 1; d < b_width; ++d) bits.carries.push_back(columns.take(a_width + d + 1));
  return bits;
}

ModReductionBits ModReductionBits::allocate(ColumnCounter& columns, std::size_t value_width, const Modulus& modulus) {
  MulConstLayout mul = mul_const_layout(modulus.coef_bits, modulus.digits);
  ModReductionBits bits;
  // The last partial product is quotient * q itself, so its width is used here and removed before
  // the scratch runs are taken. A modulus has at least two digits, so there is a width to remove.
  bits.result_bits = columns.take(mul.result_widths.back());
  mul.result_widths.pop_back();
  for (const std::size_t width : mul.result_widths) bits.scratch_results.push_back(columns.take(width));
  for (const std::size_t width : mul.chain_widths) bits.scratch_carries.push_back(columns.take(width));
  // The addition spans the wider of the multiple and the value, so that no bit of either escapes
  // the comparison.
  bits.add_carry_bits = columns.take(std::max(bits.result_bits.len, value_width));
  bits.bound_borrows = columns.take(modulus.coef_bits - 1);
  return bits;
}

MulUnitLayout MulUnitLayout::allocate(ColumnCounter& columns, const Modulus& modulus) {
  const std::size_t n = modulus.coef_bits;
  return {.mul = SchoolbookMulBits::allocate(columns, n, n),
          .product = columns.take(2 * n),
          .quotient = columns.take(n),
          .remainder = columns.take(n),
          .reduction = ModReductionBits::allocate(columns, 2 * n, modulus)};
}

}  // namespace zorvek
