// The expansion table is a table's ring-switch plan: how its claims are gathered into units of at most 128 bits, each
// opened as one B128 polynomial, and which committed polynomial carries each unit.
//
// L physical columns, V virtual ones, b mask columns (1 with zero knowledge, else 0), c LogUp helper polynomials.
//   slot    one claim. In order: the V virtual columns; b masks; 128 mask bits (when b > 0 and bits_read); c helpers;
//           b helper masks (when c > 0).
//   unit    the slots that are opened together.
//   column  a committed column: the L physical ones, then the extra ones (the masks, then the mask of the bits).
//   group   the columns that share one committed polynomial. Only packing makes groups of more than one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "field/column_type.h"
#include "program/air_profile.h"
#include "program/program.h"

namespace zorvek {

struct ExpansionUnit {
  std::vector<std::size_t> slots{};       // ascending, not always consecutive; slots[i] is cell i of the unit
  bool next_row = false;                  // also opened at the next row
  ColumnType storage = ColumnType::B128;  // type of each cell

  bool operator==(const ExpansionUnit&) const = default;
};

struct SlotNextRow {
  bool flag = false;      // the slot's unit is also opened at the next row
  std::size_t index = 0;  // if so, the slot's rank among such slots

  bool operator==(const SlotNextRow&) const = default;
};

enum class UnitTargetKind : std::uint8_t {
  Group,   // index: the group that carries the unit
  Helper,  // index: the helper polynomial, the b helper masks counted first
  Column,  // index: a column read whole that lies inside a group of several; a link stands in for a polynomial
};

struct UnitTarget {
  UnitTargetKind kind = UnitTargetKind::Group;
  std::size_t index = 0;

  bool operator==(const UnitTarget&) const = default;
};

struct GroupMember {
  std::size_t column = 0;
  std::size_t bit_offset = 0;  // of the column inside the group's tower coordinates

  bool operator==(const GroupMember&) const = default;
};

// The one value of `unit` is the word whose bits are cells [bit_offset, bit_offset + bit_width) of `packed_unit`.
struct UnitLink {
  std::size_t unit = 0;
  std::size_t packed_unit = 0;
  std::size_t bit_offset = 0;
  std::size_t bit_width = 0;

  bool operator==(const UnitLink&) const = default;
};

using ExpansionEntries = std::optional<std::vector<ExpansionEntry>>;

struct ExpansionTable {
  std::vector<ExpansionUnit> units{};
  std::vector<UnitTarget> unit_targets{};          // by unit
  std::vector<SlotNextRow> slot_next_row{};        // by slot
  std::vector<ColumnType> committed_storage{};     // by column: at least B32; B128 for the extra ones, which come last
  std::vector<std::vector<GroupMember>> groups{};  // the extra columns come first
  std::vector<UnitLink> links{};

  std::size_t total_slots = 0;
  std::size_t next_row_slots = 0;
  std::size_t mask_count = 0;         // b
  std::size_t extra_columns = 0;      // b, and one more when b > 0 and bits_read
  std::size_t helper_count = 0;       // c
  std::size_t helper_mask_count = 0;  // b when c > 0, else 0
  bool bits_read = false;             // some physical column is read as bits

  // What the table was built from.
  std::vector<ColumnType> column_layout{};
  ExpansionEntries entries{};
  std::vector<std::uint8_t> next_row_mask{};  // by virtual column

  bool operator==(const ExpansionTable&) const = default;
};

// What the checks of a table's entries against its layout find, without spelling out a read: whether some physical
// column is read as bits, and whether some unit of the unpacked table, masks and helpers aside, is narrower than B128.
struct ExpansionSummary {
  bool bits_read = false;
  bool has_narrow_columns = false;
};

// Checks the entries against the layout and against the `virtual_width` that the table declares. The cost follows the
// layout and the entries, not the virtual columns that they name.
Result<ExpansionSummary> check_expansion(std::span<const ColumnType> layout, const ExpansionEntries& entries,
                                         std::size_t virtual_width);

// With `pack`, narrow columns share units and polynomials as far as 128 bits allow; without it no two columns do.
Result<ExpansionTable> build_expansion_table(std::span<const ColumnType> layout, const ExpansionEntries& entries,
                                             std::size_t mask_count, std::size_t helper_count,
                                             std::span<const std::uint8_t> next_row_mask, bool pack = false,
                                             CancelFlag cancel = {});

// The unpacked table of a checked table, with its masks and helpers.
Result<ExpansionTable> prepare_table_expansion(const TableDef& table, const AirProfile& profile, bool zero_knowledge,
                                               CancelFlag cancel = {});

// The same table built again with packing, as it is committed under zero knowledge.
Result<ExpansionTable> pack_expansion_table(const ExpansionTable& table, CancelFlag cancel = {});

// Some unit's storage is not B128.
bool has_narrow_columns(const ExpansionTable& table);

// Bytes of one row of the committed columns and the helpers.
std::size_t table_row_bytes(const ExpansionTable& table);

}  // namespace zorvek
