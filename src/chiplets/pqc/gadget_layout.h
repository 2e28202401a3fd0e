// Where the gadgets of gadgets.h keep their witness bits. A run of bits is a range of columns that holds an integer,
// least significant bit first.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/virtual_expander.h"

namespace zorvek {

// The term +2^position or -2^position.
struct NafDigit {
  std::size_t position = 0;
  bool negative = false;

  bool operator==(const NafDigit&) const = default;
};

// The non-adjacent form, most significant digit first: 3329 = 2^12 - 2^10 + 2^8 + 2^0.
std::vector<NafDigit> naf_digits(std::uint32_t value);

// An odd modulus above 1, which therefore has at least two digits.
struct Modulus {
  explicit Modulus(std::uint32_t value);

  std::uint32_t q;
  std::size_t coef_bits;  // the bit length of q
  std::vector<NafDigit> digits;
};

// Hands out consecutive columns, from column 0.
class ColumnCounter {
 public:
  ColRange take(std::size_t count) { return {(used_ += count) - count, count}; }
  std::size_t take_one() { return used_++; }
  void take_each(std::same_as<std::size_t> auto&... column) { ((column = take_one()), ...); }
  // The columns up to the next multiple of 32, which fill the last packed word.
  ColRange take_padding() { return take((32 - used_ % 32) % 32); }

 private:
  std::size_t used_ = 0;
};

// For result = a + b - reduce * q.
struct ModAddBits {
  ColRange carry;          // of a + b
  ColRange borrow;         // of (a + b) - reduce * q
  std::size_t reduce = 0;  // one bit
  ColRange bound_borrows;  // of (q - 1) - result

  static ModAddBits allocate(ColumnCounter& columns, std::size_t width);
};

// For product = a * b, b having at least two bits. Stage d = 1, 2, ... adds b_d * a * 2^d to the running sum, and is
// d + 1 bits wider than a.
struct SchoolbookMulBits {
  ColRange pp0;                   // b_0 * a
  std::vector<ColRange> sums;     // after each stage but the last, whose sum is the product
  std::vector<ColRange> carries;  // of each stage

  static SchoolbookMulBits allocate(ColumnCounter& columns, std::size_t a_width, std::size_t b_width);
};

// For value = quotient * q + remainder. Each digit of q but the first adds or subtracts the shifted quotient.
struct ModReductionBits {
  ColRange result_bits;                   // quotient * q
  std::vector<ColRange> scratch_results;  // after each of those digits but the last
  std::vector<ColRange> scratch_carries;  // the carries or borrows of each
  ColRange add_carry_bits;                // of result_bits + remainder
  ColRange bound_borrows;                 // of (q - 1) - remainder

  // The quotient and the remainder are as wide as q.
  static ModReductionBits allocate(ColumnCounter& columns, std::size_t value_width, const Modulus& modulus);
};

// For remainder = x * y mod q, with factors as wide as q: 633 bits for q = 3329.
struct MulUnitLayout {
  SchoolbookMulBits mul;
  ColRange product;
  ColRange quotient;
  ColRange remainder;
  ModReductionBits reduction;

  static MulUnitLayout allocate(ColumnCounter& columns, const Modulus& modulus);
};

}  // namespace zorvek
