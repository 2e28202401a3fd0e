// The byte codec of field elements: little-endian, the low half first. It is the element's memory image, and does not
// change the representation.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "field/tower.h"

namespace zorvek {

template <typename F>
concept FieldBytes = LaneField<F> || std::same_as<F, B256> || std::same_as<F, TowerB128> || std::same_as<F, TowerB256>;

template <FieldBytes F>
std::array<std::uint8_t, sizeof(F)> serialize(const F& value) {
  return std::bit_cast<std::array<std::uint8_t, sizeof(F)>>(value);
}

// Reads the first sizeof(F) bytes; nothing when there are fewer.
template <FieldBytes F>
std::optional<F> deserialize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(F)) return std::nullopt;
  std::array<std::uint8_t, sizeof(F)> image;
  std::memcpy(image.data(), bytes.data(), sizeof(F));
  return std::bit_cast<F>(image);
}

}  // namespace zorvek
