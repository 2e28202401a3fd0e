#include "program/expansion_table.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

constexpr std::size_t UNIT_BITS = 128;

Failure refuse(std::string_view message) { return protocol_error("ring_switch_plan", message); }

// For each column, where the run of columns of its type ends. A range then takes one comparison, however many entries
// read it.
std::vector<std::size_t> type_run_ends(std::span<const ColumnType> layout) {
  std::vector<std::size_t> ends(layout.size());
  for (std::size_t k = layout.size(); k-- > 0;) {
    ends[k] = k + 1 < layout.size() && layout[k + 1] == layout[k] ? ends[k + 1] : k + 1;
  }
  return ends;
}

// Checks the entries against the layout, and returns the number of virtual columns that they make (saturating).
Result<std::size_t> check_entries(std::span<const ColumnType> layout, std::span<const ExpansionEntry> entries) {
  const auto run_ends = type_run_ends(layout);
  std::size_t cursor = 0;
  std::size_t virtual_width = 0;
  for (const ExpansionEntry& entry : entries) {
    ZORVEK_TRY(check_entry_storage(entry));
    const std::size_t start = entry.is_reuse() ? entry.phy_col_start : cursor;
    const std::size_t end = saturating_add(start, entry.count);
    if (end > layout.size()) return refuse("expansion entry exceeds the physical column layout");
    if (start < end && (layout[start] != entry.storage || run_ends[start] < end)) {
      return refuse("expansion entry storage differs from the column layout");
    }
    if (!entry.is_reuse()) cursor = end;
    virtual_width = saturating_add(virtual_width, entry.virtual_count());
  }
  if (cursor != layout.size()) return refuse("expansion entries do not cover the physical column layout");
  return virtual_width;
}

// Calls visit(column, as_bits) for every read of a physical column, in the order of the virtual columns.
template <class Visit>
Result<void> for_each_read(const ExpansionTable& table, CancelFlag cancel, const Visit& visit) {
  std::size_t step = 0;
  const auto read = [&](std::size_t k, bool as_bits) -> Result<void> {
    ZORVEK_TRY(cancel.poll_at(step++));
    visit(k, as_bits);
    return {};
  };
  if (!table.entries) {
    for (std::size_t k = 0; k < table.column_layout.size(); ++k) ZORVEK_TRY(read(k, false));
    return {};
  }
  std::size_t cursor = 0;
  for (const ExpansionEntry& entry : *table.entries) {
    const std::size_t start = entry.is_reuse() ? entry.phy_col_start : cursor;
    for (std::size_t k = start; k < start + entry.count; ++k) ZORVEK_TRY(read(k, entry.reads_bits()));
    if (!entry.is_reuse()) cursor += entry.count;
  }
  return {};
}

// Fills in a table whose inputs are set and checked. Its work follows the virtual columns, so it polls as it goes.
class ExpansionPlanner {
 public:
  ExpansionPlanner(ExpansionTable& table, bool pack, CancelFlag cancel)
      : table_(table),
        pack_(pack),
        cancel_(cancel),
        physical_width_(table.column_layout.size()),
        uses_(physical_width_) {}

  Result<void> plan() {
    ZORVEK_TRY(for_each_read(table_, cancel_, [&](std::size_t k, bool as_bits) {
      ++(as_bits ? uses_[k].bits_reads : uses_[k].whole_reads);
      table_.bits_read = table_.bits_read || as_bits;
    }));
    ZORVEK_TRY(
        for_each_read(table_, cancel_, [&](std::size_t k, bool as_bits) { as_bits ? read_bits(k) : read_whole(k); }));
    add_extra_units();
    ZORVEK_TRY(form_groups());
    link_packed_words();
    ZORVEK_TRY(mark_next_row());
    ZORVEK_TRY(choose_targets());
    for (const ColumnType type : table_.column_layout) {
      table_.committed_storage.push_back(std::max(type, ColumnType::B32));
    }
    table_.committed_storage.resize(physical_width_ + table_.extra_columns, ColumnType::B128);
    return {};
  }

 private:
  // A committed column, the unit's first if it packs several, or a helper polynomial.
  struct UnitSource {
    bool helper;
    std::size_t index;
  };

  // Where a column lies in a unit that it may share.
  struct Packing {
    std::size_t unit;
    std::size_t bit_offset;
  };

  struct ColumnUse {
    std::size_t bits_reads = 0;
    std::size_t whole_reads = 0;
    std::vector<std::size_t> word_units;  // the B128 units that hold the column whole
    std::optional<Packing> packing;
  };

  std::size_t push_unit(ColumnType storage, std::size_t slot_count, UnitSource source) {
    table_.units.push_back({.storage = storage});
    sources_.push_back(source);
    append_slots(table_.units.size() - 1, slot_count);
    return table_.units.size() - 1;
  }

  void append_slots(std::size_t unit, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) table_.units[unit].slots.push_back(table_.total_slots++);
  }

  // Puts column k, as cells of the given type, into the open unit if it fits there at a multiple of its width, and else
  // into a new unit, which is then the open one.
  void pack_column(std::size_t k, ColumnType cell, std::optional<std::size_t>& open) {
    const std::size_t width = column_type_bits(table_.column_layout[k]);
    std::size_t offset = open ? table_.units[*open].slots.size() * column_type_bits(cell) : 0;
    if (!open || offset + width > UNIT_BITS || offset % width != 0) {
      open = push_unit(cell, 0, {false, k});
      offset = 0;
    }
    append_slots(*open, width / column_type_bits(cell));
    uses_[k].packing = Packing{*open, offset};
  }

  void read_whole(std::size_t k) {
    const ColumnType type = table_.column_layout[k];
    open_bits_unit_.reset();
    if (uses_[k].bits_reads > 0 || type == ColumnType::B128) {
      uses_[k].word_units.push_back(push_unit(ColumnType::B128, 1, {false, k}));
    } else if (pack_ && uses_[k].whole_reads == 1) {
      pack_column(k, type, open_whole_units_[std::to_underlying(type)]);
    } else {
      push_unit(type, 1, {false, k});
    }
  }

  void read_bits(std::size_t k) {
    if (pack_ && uses_[k].bits_reads == 1) {
      pack_column(k, ColumnType::Bit, open_bits_unit_);
    } else {
      open_bits_unit_.reset();
      push_unit(ColumnType::Bit, column_type_bits(table_.column_layout[k]), {false, k});
    }
  }

  void add_extra_units() {
    const auto new_column = [&] { return UnitSource{false, physical_width_ + table_.extra_columns++}; };
    const std::size_t b = table_.mask_count;
    for (std::size_t i = 0; i < b; ++i) push_unit(ColumnType::B128, 1, new_column());
    if (b > 0 && table_.bits_read) push_unit(ColumnType::Bit, UNIT_BITS, new_column());
    table_.helper_mask_count = table_.helper_count > 0 ? b : 0;
    for (std::size_t i = 0; i < table_.helper_count; ++i) push_unit(ColumnType::B128, 1, {true, b + i});
    for (std::size_t i = 0; i < table_.helper_mask_count; ++i) push_unit(ColumnType::B128, 1, {true, i});
  }

  Result<void> form_groups() {
    auto& groups = table_.groups;
    group_of_column_.resize(physical_width_ + table_.extra_columns);
    const auto join = [&](std::size_t group, GroupMember member) {
      if (group == groups.size()) groups.emplace_back();
      groups[group].push_back(member);
      group_of_column_[member.column] = group;
    };
    for (std::size_t i = 0; i < table_.extra_columns; ++i) join(groups.size(), {physical_width_ + i, 0});
    std::vector<std::optional<std::size_t>> group_of_unit(table_.units.size());
    for (std::size_t k = 0; k < physical_width_; ++k) {
      ZORVEK_TRY(cancel_.poll_at(k));
      if (const auto& packing = uses_[k].packing) {
        auto& group = group_of_unit[packing->unit];
        if (!group) group = groups.size();
        join(*group, {k, packing->bit_offset});
      } else {
        join(groups.size(), {k, 0});
      }
    }
    return {};
  }

  [[nodiscard]] bool shares_group(std::size_t column) const {
    return table_.groups[group_of_column_[column]].size() > 1;
  }

  void link_packed_words() {
    for (std::size_t k = 0; k < physical_width_; ++k) {
      if (!shares_group(k)) continue;
      const auto [packed_unit, bit_offset] = *uses_[k].packing;
      for (const std::size_t unit : uses_[k].word_units) {
        table_.links.push_back({unit, packed_unit, bit_offset, column_type_bits(table_.column_layout[k])});
      }
    }
  }

  Result<void> mark_next_row() {
    auto& units = table_.units;
    const auto& mask = table_.next_row_mask;
    // Masks and helpers, whose slots follow the virtual columns, are always opened at both rows.
    const auto is_read_next = [&](std::size_t slot) { return slot >= mask.size() || mask[slot] != 0; };
    for (std::size_t u = 0; u < units.size(); ++u) {
      ZORVEK_TRY(cancel_.poll_at(u));
      units[u].next_row = std::ranges::any_of(units[u].slots, is_read_next);
    }
    for (const UnitLink& link : table_.links) {
      if (units[link.unit].next_row) units[link.packed_unit].next_row = true;
    }
    table_.slot_next_row.resize(table_.total_slots);
    for (std::size_t u = 0; u < units.size(); ++u) {
      ZORVEK_TRY(cancel_.poll_at(u));
      for (const std::size_t slot : units[u].slots) table_.slot_next_row[slot].flag = units[u].next_row;
    }
    for (std::size_t slot = 0; slot < table_.total_slots; ++slot) {
      ZORVEK_TRY(cancel_.poll_at(slot));
      SlotNextRow& next_row = table_.slot_next_row[slot];
      if (next_row.flag) next_row.index = table_.next_row_slots++;
    }
    return {};
  }

  Result<void> choose_targets() {
    for (std::size_t u = 0; u < table_.units.size(); ++u) {
      ZORVEK_TRY(cancel_.poll_at(u));
      const auto [helper, index] = sources_[u];
      if (helper) {
        table_.unit_targets.push_back({UnitTargetKind::Helper, index});
      } else if (table_.units[u].storage == ColumnType::B128 && shares_group(index)) {
        table_.unit_targets.push_back({UnitTargetKind::Column, index});
      } else {
        table_.unit_targets.push_back({UnitTargetKind::Group, group_of_column_[index]});
      }
    }
    return {};
  }

  ExpansionTable& table_;
  bool pack_;
  CancelFlag cancel_;
  std::size_t physical_width_;
  std::vector<ColumnUse> uses_;      // by physical column
  std::vector<UnitSource> sources_;  // by unit
  std::vector<std::size_t> group_of_column_;
  // Whole columns fill one unit a type, which stays open until it is full. Expanded words fill a Bit unit of their own,
  // which any other read closes.
  std::array<std::optional<std::size_t>, std::to_underlying(ColumnType::B128)> open_whole_units_;
  std::optional<std::size_t> open_bits_unit_;
};

}  // namespace

// A read as bits makes a unit of Bit cells. Without one, every column is read whole by the fresh entry that tiles it,
// and makes a unit of its own type.
Result<ExpansionSummary> check_expansion(std::span<const ColumnType> layout, const ExpansionEntries& entries,
                                         std::size_t virtual_width) {
  const std::size_t width = entries ? ZORVEK_TRY(check_entries(layout, *entries)) : layout.size();
  if (width != virtual_width) return refuse("next-row reads do not cover the virtual columns");
  const auto reads_bits = [](const ExpansionEntry& entry) { return entry.reads_bits() && entry.count > 0; };
  const bool bits_read = entries && std::ranges::any_of(*entries, reads_bits);
  const bool narrow = std::ranges::any_of(layout, [](ColumnType type) { return type != ColumnType::B128; });
  return ExpansionSummary{.bits_read = bits_read, .has_narrow_columns = bits_read || narrow};
}

Result<ExpansionTable> build_expansion_table(std::span<const ColumnType> layout, const ExpansionEntries& entries,
                                             std::size_t mask_count, std::size_t helper_count,
                                             std::span<const std::uint8_t> next_row_mask, bool pack,
                                             CancelFlag cancel) {
  // The width is compared before any read is spelled out: all later work is linear in the layout and the mask.
  ZORVEK_TRY(check_expansion(layout, entries, next_row_mask.size()));

  ExpansionTable table{.mask_count = mask_count,
                       .helper_count = helper_count,
                       .column_layout = {layout.begin(), layout.end()},
                       .entries = entries,
                       .next_row_mask = {next_row_mask.begin(), next_row_mask.end()}};
  ZORVEK_TRY(ExpansionPlanner(table, pack, cancel).plan());
  return table;
}

Result<ExpansionTable> prepare_table_expansion(const TableDef& table, const AirProfile& profile, bool zero_knowledge,
                                               CancelFlag cancel) {
  const auto mask = ZORVEK_TRY(next_row_mask(table.constraint_ast.nodes, profile.num_columns));
  ExpansionEntries entries;
  if (table.virtual_expander) entries = table.virtual_expander->entry_list();
  return build_expansion_table(table.column_layout, entries, zero_knowledge ? 1 : 0,
                               profile.unit_count * profile.unit_factor, mask, false, cancel);
}

Result<ExpansionTable> pack_expansion_table(const ExpansionTable& table, CancelFlag cancel) {
  return build_expansion_table(table.column_layout, table.entries, table.mask_count, table.helper_count,
                               table.next_row_mask, true, cancel);
}

bool has_narrow_columns(const ExpansionTable& table) {
  return std::ranges::any_of(table.units, [](const ExpansionUnit& unit) { return unit.storage != ColumnType::B128; });
}

std::size_t table_row_bytes(const ExpansionTable& table) {
  std::size_t bytes = table.helper_count * element_size(ColumnType::B128);
  for (const ColumnType type : table.committed_storage) bytes += element_size(type);
  return bytes;
}

}  // namespace zorvek
