// B128 = GF(2)[x] / (x^128 + x^7 + x^2 + x + 1), in polynomial form: bit i is the coefficient of x^i.
//
// Carry-less multiplies set the prover's speed. They number 5 for a product, 4 for a square or a product by a
// `B128Multiplier`, and 3 for a term of a `B128Accumulator`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector.h"

namespace zorvek {

struct TowerB128;

// `B128 a;` is uninitialised and `B128{}` is zero.
struct B128 {
  static constexpr std::size_t BITS = 128;
  using Tower = TowerB128;

  V128 bits;

  B128() = default;
  constexpr explicit B128(V128 vector) : bits(vector) {}
  constexpr B128(std::uint64_t low, std::uint64_t high) : bits(V128::from_words(low, high)) {}

  static constexpr B128 zero() { return {0, 0}; }
  static constexpr B128 one() { return {1, 0}; }

  std::uint64_t low() const { return bits.low(); }
  std::uint64_t high() const { return bits.high(); }
  bool is_zero() const { return all_zero(bits); }

  friend bool operator==(B128 a, B128 b) { return a.bits == b.bits; }
  friend constexpr B128 operator+(B128 a, B128 b) { return B128(a.bits ^ b.bits); }
  constexpr B128& operator+=(B128 b) { return *this = *this + b; }
};

namespace detail {

// low + high x^64 as 128 bits: the word that passes x^128 comes back times x^7 + x^2 + x + 1.
inline V128 fold_word(V128 low, V128 high) {
  return low ^ shift_bytes_left<8>(high) ^ clmul_high(high, splat<64>(0x87));
}

}  // namespace detail

// A sum of products, reduced once at the end. It starts at zero.
class B128Accumulator {
 public:
  // Karatsuba: a0 b0, a1 b1 and (a0 + a1)(b0 + b1) are summed apart.
  [[gnu::always_inline]] void add_product(B128 a, B128 b) {
    low_ ^= clmul_low(a.bits, b.bits);
    high_ ^= clmul_high(a.bits, b.bits);
    mixed_ ^= clmul_low(a.bits ^ swap_words(a.bits), b.bits ^ swap_words(b.bits));
  }

  void add(B128 a) {
    low_ ^= a.bits;
    mixed_ ^= a.bits;
  }

  B128Accumulator& operator+=(const B128Accumulator& other) {
    low_ ^= other.low_;
    high_ ^= other.high_;
    mixed_ ^= other.mixed_;
    return *this;
  }

  [[gnu::always_inline]] B128 reduce() const {
    return B128(detail::fold_word(low_, detail::fold_word(mixed_ ^ low_ ^ high_, high_)));
  }

 private:
  V128 low_{};
  V128 high_{};
  V128 mixed_{};
};

[[gnu::always_inline]] inline B128 operator*(B128 a, B128 b) {
  B128Accumulator product;
  product.add_product(a, b);
  return product.reduce();
}

[[gnu::always_inline]] inline B128& operator*=(B128& a, B128 b) { return a = a * b; }

inline B128 square(B128 a) {
  return B128(detail::fold_word(clmul_low(a.bits, a.bits), detail::fold_word(V128{}, clmul_high(a.bits, a.bits))));
}

// The inverse; zero gives zero. It costs some 250 products: see `batch_invert` (field/sequences.h) for many.
B128 inverse(B128 a);

// Square and multiply, in any of the fields. The time depends on the exponent.
template <typename F>
  requires requires { F::one(); }
F pow(F base, std::uint64_t exponent) {
  F result = F::one();
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result *= base;
    base = square(base);
  }
  return result;
}

namespace detail {

// The 192-bit value low + high x^64.
struct TripleWord {
  V128 low;
  V128 high;

  friend TripleWord operator^(TripleWord a, TripleWord b) { return {a.low ^ b.low, a.high ^ b.high}; }
  V128 reduce() const { return fold_word(low, high); }
};

// A factor c laid out for many products. With d = c x^64 reduced,
//   a c = (a0 c0 + a1 d0) + (a0 c1 + a1 d1) x^64,   and   a0 ci + a1 di = (a0 + di)(a1 + ci) + a0 a1 + ci di
// (Winograd), where a0 a1 serves both words and ci di does not depend on a.
class PreparedFactor {
 public:
  PreparedFactor() = default;
  explicit PreparedFactor(B128 c) {
    const V128 d = fold_word(V128{}, c.bits);
    low_ = interleave_low<64>(d, c.bits);
    high_ = interleave_high<64>(d, c.bits);
  }

  // a c + offset().
  [[gnu::always_inline]] TripleWord times(B128 a) const {
    const V128 shared = word_product(a.bits);
    return {word_product(a.bits ^ low_) ^ shared, word_product(a.bits ^ high_) ^ shared};
  }
  TripleWord offset() const { return {word_product(low_), word_product(high_)}; }

 private:
  static V128 word_product(V128 v) { return clmul_low_high(v, v); }

  V128 low_;
  V128 high_;
};

}  // namespace detail

// One factor of many products: `multiplier * value`. Preparing it costs less than a product, and pays from the fifth.
class B128Multiplier {
 public:
  B128Multiplier() = default;
  explicit B128Multiplier(B128 factor) : factor_(factor), offset_(factor_.offset().reduce()) {}

  [[gnu::always_inline]] B128 operator*(B128 a) const { return B128(factor_.times(a).reduce() ^ offset_); }

 private:
  detail::PreparedFactor factor_;
  V128 offset_;
};

}  // namespace zorvek
