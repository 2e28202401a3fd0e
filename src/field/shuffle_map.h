// A GF(2)-linear map from IN bytes to OUT bytes, applied to 16 values at once in byte planes (field/transpose.h).
// Output plane j is the sum, over the input nibbles k, of a 16-entry look-up of nibble k in table (j, k). The tables
// are read whole into registers, so the time does not depend on the values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "field/transpose.h"
#include "platform/vector.h"

namespace zorvek {

template <std::size_t IN, std::size_t OUT>
class ShuffleMap {
 public:
  ShuffleMap() = default;  // uninitialised

  // row(i), for i below 8 IN, is the image of input bit i: any value of OUT bytes.
  template <typename RowOfBit>
  constexpr explicit ShuffleMap(RowOfBit row) : tables_{} {
    for (std::size_t bit = 0; bit < 8 * IN; ++bit) {
      const auto image = std::bit_cast<std::array<std::uint8_t, OUT>>(row(bit));
      const std::size_t filled = std::size_t{1} << (bit % 4);
      for (std::size_t j = 0; j < OUT; ++j) {
        std::uint8_t* table = tables_[j][bit / 4].data();
        for (std::size_t u = 0; u < filled; ++u) table[filled + u] = table[u] ^ image[j];
      }
    }
  }

  // The sum of two maps.
  friend ShuffleMap operator^(ShuffleMap a, const ShuffleMap& b) {
    for (std::size_t j = 0; j < OUT; ++j) {
      for (std::size_t k = 0; k < 2 * IN; ++k) {
        (V128::load(a.tables_[j][k].data()) ^ V128::load(b.tables_[j][k].data())).store(a.tables_[j][k].data());
      }
    }
    return a;
  }

  [[gnu::always_inline]] std::array<V128, OUT> apply_to_planes(const std::array<V128, IN>& planes) const {
    std::array<V128, OUT> images{};
#pragma GCC unroll 4
    for (std::size_t k = 0; k < IN; ++k) {
      const V128 low = low_nibbles(planes[k]);
      const V128 high = high_nibbles(planes[k]);
#pragma GCC unroll 16
      for (std::size_t j = 0; j < OUT; ++j) {
        images[j] ^= lookup_bytes(V128::load(tables_[j][2 * k].data()), low) ^
                     lookup_bytes(V128::load(tables_[j][2 * k + 1].data()), high);
      }
    }
    return images;
  }

  // Maps `count` consecutive values. Neither side needs alignment, and they may be the same memory when IN == OUT.
  // Images start every STRIDE bytes, and the bytes between them are set to zero.
  template <std::size_t STRIDE = OUT>
  void apply(const void* values, void* images, std::size_t count) const {
    static_assert(STRIDE >= OUT);
    const auto* source = static_cast<const std::uint8_t*>(values);
    auto* target = static_cast<std::uint8_t*>(images);
    for (; count >= 16; count -= 16, source += 16 * IN, target += 16 * STRIDE) apply_to_16<STRIDE>(source, target);
    if (count == 0) return;
    std::array<std::uint8_t, 16 * IN> rest{};
    std::array<std::uint8_t, 16 * STRIDE> rest_images;
    std::memcpy(rest.data(), source, count * IN);
    apply_to_16<STRIDE>(rest.data(), rest_images.data());
    std::memcpy(target, rest_images.data(), count * STRIDE);
  }

 private:
  template <std::size_t STRIDE>
  void apply_to_16(const std::uint8_t* source, std::uint8_t* target) const {
    std::array<V128, IN> planes;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < IN; ++k) planes[k] = V128::load(source + 16 * k);
    to_byte_planes(planes);
    std::array<V128, OUT> images = apply_to_planes(planes);
    from_byte_planes(images);
    if constexpr (STRIDE == OUT) {
#pragma GCC unroll 16
      for (std::size_t j = 0; j < OUT; ++j) images[j].store(target + 16 * j);
    } else {
      static_assert(OUT == 16 && STRIDE % 16 == 0);
#pragma GCC unroll 16
      for (std::size_t i = 0; i < 16; ++i) {
        images[i].store(target + STRIDE * i);
#pragma GCC unroll 4
        for (std::size_t gap = 16; gap < STRIDE; gap += 16) V128{}.store(target + STRIDE * i + gap);
      }
    }
  }

  alignas(16) std::array<std::array<std::array<std::uint8_t, 16>, 2 * IN>, OUT> tables_;
};

}  // namespace zorvek
