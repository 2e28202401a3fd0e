// The figures of one table that size the protocol: the skip plan, the phase plan, the pad and the outer code.
#pragma once

#include <cstddef>

#include "program/air_profile.h"
#include "program/expansion_table.h"

namespace zorvek {

struct TableShape {
  std::size_t num_vars = 0;
  // These six are the AirProfile's.
  std::size_t num_columns = 0;
  std::size_t m = 0;
  std::size_t unit_count = 0;
  std::size_t unit_factor = LOGUP_UNIT_FACTOR;
  std::size_t unit_weight = 0;
  std::size_t mul_nodes = 0;
  std::size_t mask_count = 0;     // zero-knowledge mask columns: 0 or 1
  std::size_t claimed_count = 0;  // slots that are also claimed at the next row
  bool bit_planes = false;        // some column is read as bits, so a masked table also claims 128 mask bits
  bool has_narrow_columns = false;
  bool needs_wide_lanes = false;

  // `expansion` is the table as it is committed: packed under zero knowledge.
  static TableShape of(const AirProfile& profile, const ExpansionTable& expansion, std::size_t num_vars) {
    return {.num_vars = num_vars,
            .num_columns = profile.num_columns,
            .m = profile.m,
            .unit_count = profile.unit_count,
            .unit_factor = profile.unit_factor,
            .unit_weight = profile.unit_weight,
            .mul_nodes = profile.mul_nodes,
            .mask_count = expansion.mask_count,
            .claimed_count = expansion.next_row_slots,
            .bit_planes = expansion.bits_read,
            .has_narrow_columns = zorvek::has_narrow_columns(expansion),
            .needs_wide_lanes = profile.needs_wide_lanes};
  }

  bool operator==(const TableShape&) const = default;
};

}  // namespace zorvek
