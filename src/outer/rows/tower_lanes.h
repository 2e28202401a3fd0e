// B256 as a vector space over B16. Its tower coordinates are 16 lanes of B16, and a product by an element of B16 acts
// on each lane alone. The first 2^16 domain points lie in B16, so a transform among them can run on tower coordinates,
// with register shuffles for products, and leaves its values in the form in which they are hashed and opened.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "field/shuffle_map.h"
#include "field/tower.h"

namespace zorvek {

struct TowerLanes {
  std::array<V128, 2> planes;  // the low byte of each lane, and the high byte

  friend TowerLanes operator+(const TowerLanes& a, const TowerLanes& b) {
    return {{a.planes[0] ^ b.planes[0], a.planes[1] ^ b.planes[1]}};
  }
};

// Both sides have one length.
void to_tower_lanes(std::span<const B256> values, std::span<TowerLanes> out);
void to_tower(std::span<const TowerLanes> values, std::span<TowerB256> out);

// The product by omega(index), for an index below `POINTS`.
class LaneTwiddle {
 public:
  static constexpr std::uint64_t POINTS = 1 << 16;

  explicit LaneTwiddle(std::uint64_t index);

  [[gnu::always_inline]] TowerLanes operator*(const TowerLanes& value) const {
    return {map_.apply_to_planes(value.planes)};
  }

 private:
  ShuffleMap<2, 2> map_;
};

}  // namespace zorvek
