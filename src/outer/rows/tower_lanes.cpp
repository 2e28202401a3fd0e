#include "outer/rows/tower_lanes.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "base/secret.h"
#include "encoding/cantor_basis.h"
#include "field/linear_map.h"
#include "field/transpose.h"

namespace zorvek {
namespace {

using LaneMap = ShuffleMap<2, 2>;

// The map of the product is linear in the point, and so in its index.
std::array<LaneMap, B16::BITS> basis_products() {
  std::array<LaneMap, B16::BITS> maps;
  for (std::size_t k = 0; k < maps.size(); ++k) {
    maps[k] = LaneMap([point = cantor_basis<B128>()[k]](std::size_t bit) {
      return static_cast<std::uint16_t>(to_tower(point * TOWER_TO_POLYNOMIAL[bit]).words[0]);
    });
  }
  return maps;
}

LaneMap product_by_point(std::uint64_t index) {
  static const ByteTable<LaneMap, 2> products(basis_products());
  return products(index);
}

}  // namespace

void to_tower_lanes(std::span<const B256> values, std::span<TowerLanes> out) {
  Secret<std::array<TowerB256, 64>> staged;
  for (std::size_t first = 0; first < values.size(); first += staged.size()) {
    const std::size_t count = std::min(staged.size(), values.size() - first);
    to_tower(values.subspan(first, count), std::span<TowerB256>(staged.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
      out[first + i] = std::bit_cast<TowerLanes>(staged[i]);
      to_byte_planes(out[first + i].planes);
    }
  }
}

void to_tower(std::span<const TowerLanes> values, std::span<TowerB256> out) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    TowerLanes value = values[i];
    from_byte_planes(value.planes);
    out[i] = std::bit_cast<TowerB256>(value);
  }
}

LaneTwiddle::LaneTwiddle(std::uint64_t index) : map_(product_by_point(index)) {}

}  // namespace zorvek
