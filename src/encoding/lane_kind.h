// The field in which a committed polynomial is encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "field/b128.h"
#include "field/lane.h"

namespace zorvek {

// In order of width.
enum class LaneKind : std::uint8_t { B32, B64, B128 };

constexpr std::size_t lane_bytes(LaneKind lane) { return std::size_t{4} << static_cast<unsigned>(lane); }

// Calls the template lambda `body` with the word type of the lane: [&]<class Lane>() { ... }.
template <class Body>
decltype(auto) with_lane_type(LaneKind lane, Body&& body) {
  if (lane == LaneKind::B32) return body.template operator()<B32>();
  if (lane == LaneKind::B64) return body.template operator()<B64>();
  return body.template operator()<B128>();
}

}  // namespace zorvek
