// Tower coordinates: one basis of GF(2^8) < GF(2^16) < ... < GF(2^256) in which every subfield is a prefix of the
// bytes.
//
// Level 0 is GF(2)[x] / (x^8 + x^4 + x^3 + x + 1), and level k adjoins Xk with Xk^2 = Xk + 0x20 X1 ... X(k-1). Byte
// b0 + 2 b1 + 4 b2 + 8 b3 + 16 b4 is the coefficient of X1^b0 X2^b1 X3^b2 X4^b3 X5^b4. X5 is also the X of `B256`, so a
// B256 changes basis half by half. Bundles, the transcript and proofs hold tower coordinates; arithmetic is done in
// polynomial form. Zero and one are the same bytes in both.
//
// The basis changes here neither branch on a value nor index memory with one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "field/b128.h"
#include "field/b256.h"
#include "field/lane.h"

namespace zorvek {

// Tower bit i is bit i % 64 of word i / 64. In memory these are the bytes that are hashed and stored.
struct TowerB128 {
  std::array<std::uint64_t, 2> words;

  // The element whose coordinates are the bits of an integer.
  static constexpr TowerB128 from_integer(std::uint64_t value) { return {{value, 0}}; }

  constexpr bool bit(std::size_t i) const { return ((words[i / 64] >> (i % 64)) & 1) != 0; }

  friend constexpr bool operator==(const TowerB128&, const TowerB128&) = default;
  friend constexpr TowerB128 operator+(const TowerB128& a, const TowerB128& b) {
    return {{a.words[0] ^ b.words[0], a.words[1] ^ b.words[1]}};
  }
  constexpr TowerB128& operator+=(const TowerB128& b) { return *this = *this + b; }
};

struct TowerB256 {
  std::array<std::uint64_t, 4> words;

  static constexpr TowerB256 from_integer(std::uint64_t value) { return {{value, 0, 0, 0}}; }
  static constexpr TowerB256 from_halves(const TowerB128& lo, const TowerB128& hi) {
    return {{lo.words[0], lo.words[1], hi.words[0], hi.words[1]}};
  }
  static constexpr TowerB256 zero() { return from_integer(0); }
  static constexpr TowerB256 one() { return from_integer(1); }

  // The basis element of tower bit i.
  static constexpr TowerB256 unit(std::size_t i) {
    TowerB256 element{};
    element.words[i / 64] = std::uint64_t{1} << (i % 64);
    return element;
  }

  constexpr TowerB128 lo() const { return {{words[0], words[1]}}; }
  constexpr TowerB128 hi() const { return {{words[2], words[3]}}; }
  constexpr bool bit(std::size_t i) const { return ((words[i / 64] >> (i % 64)) & 1) != 0; }
  constexpr bool is_zero() const { return *this == zero(); }
  constexpr bool is_one() const { return *this == one(); }

  // Whether the value lies in the subfield of `bits` bits (a power of two).
  constexpr bool in_subfield(std::size_t bits) const {
    std::uint64_t outside = bits < 64 ? words[0] >> bits : 0;
    for (std::size_t i = 1; i < words.size(); ++i) outside |= 64 * i >= bits ? words[i] : 0;
    return outside == 0;
  }

  friend constexpr bool operator==(const TowerB256&, const TowerB256&) = default;
  friend constexpr TowerB256 operator+(const TowerB256& a, const TowerB256& b) {
    return from_halves(a.lo() + b.lo(), a.hi() + b.hi());
  }
  constexpr TowerB256& operator+=(const TowerB256& b) { return *this = *this + b; }
};

// ---- Basis changes. Row i of a matrix is the image of bit i.

extern const std::array<B128, 128> TOWER_TO_POLYNOMIAL;
extern const std::array<TowerB128, 128> POLYNOMIAL_TO_TOWER;

// Each 128 bits cost about eight B128 products: convert outside inner loops.
B128 from_tower(const TowerB128& value);
B256 from_tower(const TowerB256& value);
TowerB128 to_tower(B128 value);
TowerB256 to_tower(const B256& value);

// Whole lists, about four times as fast. The two spans have the same length.
void from_tower(std::span<const TowerB128> values, std::span<B128> out);
void from_tower(std::span<const TowerB256> values, std::span<B256> out);
void to_tower(std::span<const B128> values, std::span<TowerB128> out);
void to_tower(std::span<const B256> values, std::span<TowerB256> out);
std::vector<B256> from_tower(std::span<const TowerB256> values);
std::vector<TowerB256> to_tower(std::span<const B256> values);

// Completes `lane_from_tower` of field/lane.h, for code written over any lane field.
template <std::same_as<B128> F>
B128 lane_from_tower(const TowerB128& coordinates) {
  return from_tower(coordinates);
}

// The value of the lane field whose lift is `value`, or nothing when it lies outside that subfield.
template <LaneField F>
std::optional<F> narrow_to_lane(const B256& value) {
  if (!value.hi.is_zero()) return std::nullopt;
  if constexpr (WordField<F>) {
    const TowerB256 coordinates = TowerB256::from_halves(to_tower(value.lo), {});
    if (!coordinates.in_subfield(F::BITS)) return std::nullopt;
    return lane_from_tower<F>(static_cast<typename F::Word>(coordinates.words[0]));
  } else {
    return value.lo;
  }
}

// The absolute trace of a lane value: bit 5 plus bit 7 of its top tower byte.
template <LaneField F>
bool absolute_trace(F value) {
  const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(F)>>(to_tower(value));
  return (((bytes.back() >> 5) ^ (bytes.back() >> 7)) & 1) != 0;
}

// ---- Bases.

// The element with tower bit i alone (i below F::BITS), in a lane field or in B256.
template <typename F>
  requires LaneField<F> || std::same_as<F, B256>
F tower_basis_element(std::size_t i) {
  if constexpr (WordField<F>) {
    return {TOWER_TO_LANE<F>[i]};
  } else if constexpr (std::same_as<F, B128>) {
    return TOWER_TO_POLYNOMIAL[i];
  } else {
    return i < 128 ? B256(TOWER_TO_POLYNOMIAL[i]) : B256(B128::zero(), TOWER_TO_POLYNOMIAL[i - 128]);
  }
}

// Element p of the basis of B256 over its subfield of `stride` bytes: tower byte p * stride is one.
B256 tower_unit_element(std::size_t stride, std::size_t p);

// 1 and X5, the basis of B256 over B128. The coordinates of a value in it are its halves `lo` and `hi`.
inline constexpr std::array<B256, 2> PLANE_BASIS{B256::one(), B256(B128::zero(), B128::one())};

// The trace-dual of the byte basis 1, x, ..., x^7.
inline constexpr std::array<std::uint8_t, 8> B8_DUAL_BASIS{0x29, 0xB0, 0x58, 0x05, 0xA6, 0x53, 0xA4, 0x52};

// D_d, for d below 256, such that Tr(D_d v) is tower coordinate d of v.
B256 dual_basis_element(std::size_t d);

// For the linear map that sends tower basis element i to vectors[i] (zero past the end; at most 256 of them), the
// images of the 256 bits of the polynomial form: the rows of the same map for a `ByteTable<B256, 32>` on B256 values.
std::vector<B256> linearized_basis_images(std::span<const B256> vectors);

// ---- Arithmetic on tower coordinates, by way of the polynomial form. For set-up code: loops convert once instead.

TowerB128 tower_mul(const TowerB128& a, const TowerB128& b);
TowerB256 tower_mul(const TowerB256& a, const TowerB256& b);

// Zero gives zero.
TowerB128 tower_invert(const TowerB128& a);
TowerB256 tower_invert(const TowerB256& a);

// left * right, without a basis change or a product when `left` is zero or one.
inline B256 mul_with_shortcuts(const TowerB256& left, const B256& right) {
  if (left.is_zero()) return B256::zero();
  return left.is_one() ? right : from_tower(left) * right;
}

// S^n(a) for S(x) = x^2 + x. It vanishes exactly on the span of the first n elements of a Cantor basis.
template <typename F>
F repeated_squaring(F a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) a += square(a);
  return a;
}

}  // namespace zorvek
