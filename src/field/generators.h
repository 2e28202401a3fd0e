// The bit matrices of the fields, derived at compile time from nine elements of B128. Private to this folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "field/lane.h"

namespace zorvek::generators {

using Bits = __uint128_t;

// Row i is the image of bit i.
template <std::size_t N>
using Matrix = std::array<Bits, N>;

constexpr Bits from_words(std::uint64_t high, std::uint64_t low) { return (Bits{high} << 64) | low; }

// The images in B128 of the byte field's x, and of X1 to X4.
inline constexpr Bits BYTE_GENERATOR = from_words(0xB61257CFAD572414, 0xED09EF16E07B94C6);
inline constexpr std::array<Bits, 4> TOWER_VARIABLES{
    from_words(0x1037B7B8BF8D11F6, 0x2439D98237728906), from_words(0x59DD36A768D8B329, 0xC4196A58135C73B3),
    from_words(0x24BB382DFC84D33F, 0x3EB915D4CC6C752E), from_words(0x18EB63FBF402271F, 0x3DA89EBB3D323232)};

// The lifts of x from B8, B16, B32 and B64: each is a root of its field's modulus.
inline constexpr std::array<Bits, 4> LANE_GENERATORS{
    from_words(0x0DCB364640A222FE, 0x6B8330483C2E9849), from_words(0x9BB7574CA400D93A, 0x25CA5048A1FD361D),
    from_words(0x8671FA3EED36DDF9, 0xD0B06963DF7F2BE0), from_words(0xAA064C331474FDE9, 0xF1D9098AE8D84EE8)};

// The product of B128, by shifts and XORs.
constexpr Bits multiply(Bits a, Bits b) {
  Bits product = 0;
  for (; b != 0; b >>= 1) {
    if ((b & 1) != 0) product ^= a;
    a = (a << 1) ^ ((a >> 127) * 0x87);
  }
  return product;
}

template <std::size_t N>
constexpr Matrix<N> powers(Bits base) {
  Matrix<N> rows{1};
  for (std::size_t i = 1; i < N; ++i) rows[i] = multiply(rows[i - 1], base);
  return rows;
}

// The map `first`, then the map `second`.
template <std::size_t N, std::size_t M>
constexpr Matrix<N> compose(const Matrix<N>& first, const Matrix<M>& second) {
  Matrix<N> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < M; ++j) rows[i] ^= second[j] * ((first[i] >> j) & 1);
  }
  return rows;
}

template <std::size_t N>
constexpr Matrix<N> transpose(const Matrix<N>& matrix) {
  Matrix<N> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) rows[j] |= ((matrix[i] >> j) & 1) << i;
  }
  return rows;
}

// Gauss-Jordan elimination. A singular matrix runs out of pivots and does not compile.
template <std::size_t N>
constexpr Matrix<N> invert(Matrix<N> matrix) {
  Matrix<N> result{};
  for (std::size_t i = 0; i < N; ++i) result[i] = Bits{1} << i;
  for (std::size_t column = 0; column < N; ++column) {
    std::size_t pivot = column;
    while (((matrix[pivot] >> column) & 1) == 0) ++pivot;
    std::swap(matrix[column], matrix[pivot]);
    std::swap(result[column], result[pivot]);
    for (std::size_t i = 0; i < N; ++i) {
      if (i == column || ((matrix[i] >> column) & 1) == 0) continue;
      matrix[i] ^= matrix[column];
      result[i] ^= result[column];
    }
  }
  return result;
}

// Each level of the tower doubles the basis: the elements so far, then the same times the new variable.
inline constexpr Matrix<128> TOWER_TO_POLYNOMIAL_ROWS = [] {
  Matrix<128> rows{};
  std::ranges::copy(powers<8>(BYTE_GENERATOR), rows.begin());
  std::size_t filled = 8;
  for (const Bits variable : TOWER_VARIABLES) {
    for (std::size_t i = 0; i < filled; ++i) rows[filled + i] = multiply(rows[i], variable);
    filled *= 2;
  }
  return rows;
}();

inline constexpr Matrix<128> POLYNOMIAL_TO_TOWER_ROWS = invert(TOWER_TO_POLYNOMIAL_ROWS);

template <WordField F>
inline constexpr Matrix<F::BITS> LIFT_ROWS = powers<F::BITS>(LANE_GENERATORS[std::countr_zero(sizeof(F))]);

template <WordField F>
inline constexpr Matrix<F::BITS> LANE_TO_TOWER_ROWS = compose(LIFT_ROWS<F>, POLYNOMIAL_TO_TOWER_ROWS);

template <WordField F>
inline constexpr Matrix<F::BITS> TOWER_TO_LANE_ROWS = invert(LANE_TO_TOWER_ROWS<F>);

// The rows as values of T: an unsigned word, B128 or TowerB128.
template <typename T, std::size_t N>
constexpr std::array<T, N> rows_as(const Matrix<N>& matrix) {
  std::array<T, N> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    if constexpr (sizeof(T) == sizeof(Bits)) {
      rows[i] = T{static_cast<std::uint64_t>(matrix[i]), static_cast<std::uint64_t>(matrix[i] >> 64)};
    } else {
      rows[i] = static_cast<T>(matrix[i]);
    }
  }
  return rows;
}

}  // namespace zorvek::generators
