// Integer and byte tricks. Both processors are little-endian, and so is every format.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zorvek {

static_assert(std::endian::native == std::endian::little && sizeof(std::size_t) == 8);

using Digest = std::array<std::uint8_t, 32>;

// 2^exponent, for an exponent below 64.
constexpr std::size_t pow2(std::size_t exponent) { return std::size_t{1} << exponent; }

// k, for 2^k.
constexpr std::size_t log2_exact(std::size_t power_of_two) { return std::countr_zero(power_of_two); }

// The least k with 2^k >= value.
constexpr std::size_t ceil_log2(std::size_t value) { return value <= 1 ? 0 : std::bit_width(value - 1); }

constexpr std::size_t div_ceil(std::size_t value, std::size_t divisor) {
  return value / divisor + (value % divisor != 0 ? 1 : 0);
}

// Unsigned arithmetic that stops at the largest value.
template <class T>
constexpr T saturating_add(T a, std::type_identity_t<T> b) {
  T sum{};
  return __builtin_add_overflow(a, b, &sum) ? static_cast<T>(~T{0}) : sum;
}

template <class T>
constexpr T saturating_mul(T a, std::type_identity_t<T> b) {
  T product{};
  return __builtin_mul_overflow(a, b, &product) ? static_cast<T>(~T{0}) : product;
}

template <class T>
  requires std::is_trivially_copyable_v<T>
inline T load_unaligned(const void* source) {
  T value;
  std::memcpy(static_cast<void*>(&value), source, sizeof(T));
  return value;
}

template <class T>
  requires std::is_trivially_copyable_v<T>
inline void store_unaligned(void* destination, const T& value) {
  std::memcpy(destination, &value, sizeof(T));
}

}  // namespace zorvek
