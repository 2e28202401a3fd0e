// The lane-mix map of a cell type J. The 256 tower coordinates of a value v are 256 / bits(J) lanes v_l in J, and
//
//   mix_J(v) = sum_l eq(rmix, l) v_l.
//
// It is linear over J, so for a column of cells in J, mix_J(sum_y eqw(y) cell(y)) = sum_y mix_J(eqw(y)) cell(y). With
// that, the claims on the cells that share a committed word combine into one claim on the word. mix_B128 is the
// identity.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "field/b256.h"
#include "field/column_type.h"
#include "field/linear_map.h"
#include "field/tower.h"

namespace zorvek {

// The number of "eval_rmix" challenges: enough for the 256 lanes of `Bit`.
inline constexpr std::size_t LANE_MIX_CHALLENGES = packed_eq_coordinates(ColumnType::Bit);

// 32 look-ups a value, and no product.
class LaneMix {
 public:
  LaneMix(ColumnType type, std::span<const TowerB256> rmix);

  B256 operator()(const B256& value) const { return table_ ? table_->apply(&value) : value; }

 private:
  std::unique_ptr<ByteTable<B256, sizeof(B256)>> table_;  // none for B128
};

// The map of each type, built when it is first asked for. Not for use from several threads.
class LaneMixes {
 public:
  explicit LaneMixes(std::span<const TowerB256> rmix) : rmix_(rmix) {}

  const LaneMix& of(ColumnType type);

 private:
  std::span<const TowerB256> rmix_;
  std::array<std::optional<LaneMix>, COLUMN_TYPES.size()> mixes_;
};

}  // namespace zorvek
