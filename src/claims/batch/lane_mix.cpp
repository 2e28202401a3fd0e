/*
 * Builds the byte table of a cell type's lane-mix map from the equality table at `rmix`, and keeps
 * each map in a fixed slot, so references to it stay valid.
 */
#include "claims/batch/lane_mix.h"

#include <vector>

#include "poly/eq_table.h"

namespace zorvek {

LaneMix::LaneMix(ColumnType type, std::span<const TowerB256> rmix) {
  if (type == ColumnType::B128) return;
  const std::vector<B256> tower_bit_images = from_tower(packed_eq_table(type, rmix));
  table_ = std::make_unique<ByteTable<B256, sizeof(B256)>>(linearized_basis_images(tower_bit_images));
}

const LaneMix& LaneMixes::of(ColumnType type) {
  std::optional<LaneMix>& mix = mixes_[static_cast<std::size_t>(type)];
  return mix ? *mix : mix.emplace(type, rmix_);
}

}  // namespace zorvek
