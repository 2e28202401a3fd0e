// GF(2)-linear maps. A map is given by its rows: row i is the image of input bit i, and a value goes to the sum of the
// rows of its set bits. Three ways to apply one:
//
//   apply_rows   a mask a bit; needs no set-up, and its time does not depend on the value
//   ByteTable    one look-up an input byte; the fastest for wide outputs and for values that come one at a time, but
//                the address it reads gives the byte away to whoever shares the cache: for public values only
//   ShuffleMap   register shuffles on 16 values at once (field/shuffle_map.h); the fastest for runs of narrow values,
//                and its time does not depend on the values
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvek {

// The sum over GF(2): + for field elements, ^ for words and vectors.
template <typename T>
constexpr T gf2_sum(const T& a, const T& b) {
  if constexpr (requires { a ^ b; }) {
    return static_cast<T>(a ^ b);
  } else {
    return a + b;
  }
}

template <std::unsigned_integral Word, std::size_t ROWS>
constexpr Word apply_rows(const std::array<Word, ROWS>& rows, std::uint64_t value) {
  static_assert(ROWS <= 64);
  std::uint64_t image = 0;
  for (std::size_t i = 0; i < ROWS; ++i) image ^= rows[i] & (0 - ((value >> i) & 1));
  return static_cast<Word>(image);
}

// sums[u] = the sum of rows[i] over the set bits i of u. Rows past the end of `rows` count as zero.
template <typename T, std::size_t SIZE>
constexpr void fill_subset_sums(std::span<const T> rows, std::array<T, SIZE>& sums) {
  static_assert(std::has_single_bit(SIZE));
  sums[0] = T{};
  for (std::size_t i = 0, filled = 1; filled < SIZE; ++i, filled *= 2) {
    const T row = i < rows.size() ? rows[i] : T{};
    for (std::size_t u = 0; u < filled; ++u) sums[filled + u] = gf2_sum(sums[u], row);
  }
}

// A map from BYTES bytes to T (a field element, a word or a vector), as 256 images for each input byte. Setting it up
// costs 255 additions a byte. It is large (8 KiB a byte for B256), so keep wide ones off the stack.
template <typename T, std::size_t BYTES>
class ByteTable {
 public:
  ByteTable() = default;  // uninitialised until `assign`
  constexpr explicit ByteTable(std::span<const T> rows) { assign(rows); }

  // Takes up to 8 BYTES rows; the missing ones are zero.
  constexpr void assign(std::span<const T> rows) {
    for (std::size_t k = 0; k < BYTES; ++k) {
      fill_subset_sums(8 * k < rows.size() ? rows.subspan(8 * k) : std::span<const T>{}, images_[k]);
    }
  }

  // The image of `byte` at position k, all other bytes zero.
  constexpr const T& at(std::size_t k, std::uint8_t byte) const { return images_[k][byte]; }

  // The image of the low BYTES bytes of a word.
  [[gnu::always_inline]] constexpr T operator()(std::uint64_t word) const
    requires(BYTES <= 8)
  {
    T image = images_[0][word & 0xFF];
#pragma GCC unroll 8
    for (std::size_t k = 1; k < BYTES; ++k) image = gf2_sum(image, images_[k][(word >> (8 * k)) & 0xFF]);
    return image;
  }

  // The image of BYTES bytes in memory.
  [[gnu::always_inline]] T apply(const void* input) const {
    const auto* bytes = static_cast<const std::uint8_t*>(input);
    T image = images_[0][bytes[0]];
#pragma GCC unroll 16
    for (std::size_t k = 1; k < BYTES; ++k) image = gf2_sum(image, images_[k][bytes[k]]);
    return image;
  }

 private:
  std::array<std::array<T, 256>, BYTES> images_;
};

}  // namespace zorvek
