// B256 = B128[X] / (X^2 + X + alpha), the field of every challenge and claim. A `B256` is always in polynomial form;
// tower coordinates have their own type (field/tower.h).
//
//   (a0 + a1 X)(b0 + b1 X) = (a0 b0 + alpha a1 b1) + ((a0 + a1)(b0 + b1) + a0 b0) X
//
// Carry-less multiplies:    reduced    by a multiplier    a term of an accumulator
//   B256 x B256               18             11                    9
//   B128 x B256               10           7 or 8                  6
#pragma once

#include <cstddef>
#include <optional>

#include "field/b128.h"

namespace zorvek {

inline constexpr B128 B256_ALPHA{0x5d08f8c248334a81, 0x66340c45203fe368};

// lo + hi X. `B256 a;` is uninitialised and `B256{}` is zero.
struct B256 {
  static constexpr std::size_t BITS = 256;

  B128 lo;
  B128 hi;

  B256() = default;
  constexpr B256(B128 low, B128 high) : lo(low), hi(high) {}
  constexpr explicit B256(B128 low) : lo(low), hi(B128::zero()) {}

  static constexpr B256 zero() { return B256(B128::zero()); }
  static constexpr B256 one() { return B256(B128::one()); }

  bool is_zero() const { return all_zero(lo.bits | hi.bits); }
  bool is_one() const { return *this == one(); }

  // The inverse, or nothing for zero.
  std::optional<B256> invert() const;

  friend bool operator==(const B256& a, const B256& b) { return (a + b).is_zero(); }
  friend constexpr B256 operator+(const B256& a, const B256& b) { return {a.lo + b.lo, a.hi + b.hi}; }
  friend constexpr B256 operator+(const B256& a, B128 b) { return {a.lo + b, a.hi}; }
  friend constexpr B256 operator+(B128 a, const B256& b) { return b + a; }
  constexpr B256& operator+=(const B256& b) { return *this = *this + b; }
  constexpr B256& operator+=(B128 b) { return *this = *this + b; }
};

// A sum of B128 x B256 products, reduced once at the end. It starts at zero.
class MixedAccumulator {
 public:
  [[gnu::always_inline]] void add_product(B128 a, const B256& b) {
    lo_.add_product(a, b.lo);
    hi_.add_product(a, b.hi);
  }
  [[gnu::always_inline]] void add_product(const B256& a, B128 b) { add_product(b, a); }

  void add(const B256& a) {
    lo_.add(a.lo);
    hi_.add(a.hi);
  }

  MixedAccumulator& operator+=(const MixedAccumulator& other) {
    lo_ += other.lo_;
    hi_ += other.hi_;
    return *this;
  }

  B256 reduce() const { return {lo_.reduce(), hi_.reduce()}; }

 private:
  B128Accumulator lo_;
  B128Accumulator hi_;
};

// A sum of B256 x B256 products (and of B128 x B256 ones among them), reduced once at the end. It starts at zero.
class B256Accumulator {
 public:
  [[gnu::always_inline]] void add_product(const B256& a, const B256& b) {
    low_.add_product(a.lo, b.lo);
    high_.add_product(a.hi, b.hi);
    mixed_.add_product(a.lo + a.hi, b.lo + b.hi);
  }
  [[gnu::always_inline]] void add_product(B128 a, const B256& b) {
    low_.add_product(a, b.lo);
    mixed_.add_product(a, b.lo + b.hi);
  }
  [[gnu::always_inline]] void add_product(const B256& a, B128 b) { add_product(b, a); }

  void add(const B256& a) {
    low_.add(a.lo);
    mixed_.add(a.lo + a.hi);
  }

  B256Accumulator& operator+=(const B256Accumulator& other) {
    low_ += other.low_;
    high_ += other.high_;
    mixed_ += other.mixed_;
    return *this;
  }

  [[gnu::always_inline]] B256 reduce() const {
    B128Accumulator lo = low_;
    B128Accumulator hi = low_;
    lo.add_product(high_.reduce(), B256_ALPHA);
    hi += mixed_;
    return {lo.reduce(), hi.reduce()};
  }

 private:
  B128Accumulator low_;
  B128Accumulator high_;
  B128Accumulator mixed_;
};

[[gnu::always_inline]] inline B256 operator*(const B256& a, const B256& b) {
  B256Accumulator product;
  product.add_product(a, b);
  return product.reduce();
}
[[gnu::always_inline]] inline B256 operator*(B128 a, const B256& b) { return {a * b.lo, a * b.hi}; }
[[gnu::always_inline]] inline B256 operator*(const B256& a, B128 b) { return b * a; }
[[gnu::always_inline]] inline B256 operator*(const B128Multiplier& a, const B256& b) { return {a * b.lo, a * b.hi}; }
[[gnu::always_inline]] inline B256& operator*=(B256& a, const B256& b) { return a = a * b; }
[[gnu::always_inline]] inline B256& operator*=(B256& a, B128 b) { return a = a * b; }

inline B256 square(const B256& a) {
  const B128 hi = square(a.hi);
  return {square(a.lo) + B256_ALPHA * hi, hi};
}

// The inverse; zero gives zero. It costs some 70 products: see `batch_invert` (field/sequences.h) for many.
B256 inverse(const B256& a);

// One factor c of many products: `multiplier * value`, for a B256 or a B128 value. Preparing it costs about a
// product, and pays from the third.
class B256Multiplier {
 public:
  B256Multiplier() = default;
  explicit B256Multiplier(const B256& c) : low_(c.lo), high_(B256_ALPHA * c.hi), mixed_(c.lo + c.hi) {
    const detail::TripleWord low = low_.offset();
    low_offset_ = low.reduce();
    offset_ = {B128((low ^ high_.offset()).reduce()), B128((low ^ mixed_.offset()).reduce())};
  }

  [[gnu::always_inline]] B256 operator*(const B256& a) const {
    const detail::TripleWord low = low_.times(a.lo);
    return B256(B128((low ^ high_.times(a.hi)).reduce()), B128((low ^ mixed_.times(a.lo + a.hi)).reduce())) + offset_;
  }

  [[gnu::always_inline]] B256 operator*(B128 a) const {
    const detail::TripleWord low = low_.times(a);
    return {B128(low.reduce() ^ low_offset_), B128((low ^ mixed_.times(a)).reduce()) + offset_.hi};
  }

 private:
  detail::PreparedFactor low_;    // c0
  detail::PreparedFactor high_;   // alpha c1
  detail::PreparedFactor mixed_;  // c0 + c1
  V128 low_offset_;
  B256 offset_;
};

}  // namespace zorvek
