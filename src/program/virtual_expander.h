// A table commits physical columns and constrains virtual ones. Its expander lists, entry by entry, how the first are
// read as the second: whole, or as the tower bits of a word (bit 0 first), and perhaps more than once.
//
// Counts come from bundles, so an expander's size depends on the number of its entries alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "field/column_type.h"

namespace zorvek {

// Numbered as in bundles and program identities.
enum class ExpansionKind : std::uint8_t { ExpandBits, PassThrough, ControlBits, ReusePassThrough, ReuseExpandBits };

// Reads the physical columns [phy_col_start, phy_col_start + count). The entries that are no reuse are "fresh": their
// ranges follow one another from column 0.
struct ExpansionEntry {
  ExpansionKind kind = ExpansionKind::PassThrough;
  ColumnType storage = ColumnType::Bit;  // of the physical columns, for every kind
  std::size_t count = 0;
  std::size_t phy_col_start = 0;

  [[nodiscard]] bool is_reuse() const {
    return kind == ExpansionKind::ReusePassThrough || kind == ExpansionKind::ReuseExpandBits;
  }
  [[nodiscard]] bool reads_bits() const {
    return kind == ExpansionKind::ExpandBits || kind == ExpansionKind::ReuseExpandBits;
  }
  // The number of virtual columns that the entry adds (saturating), and their type.
  [[nodiscard]] std::size_t virtual_count() const;
  [[nodiscard]] ColumnType virtual_type() const { return reads_bits() ? ColumnType::Bit : storage; }

  bool operator==(const ExpansionEntry&) const = default;
};

// Only words of B8 to B64 can be read as bits.
Result<void> check_entry_storage(const ExpansionEntry& entry);

class VirtualExpander {
 public:
  [[nodiscard]] const std::vector<ExpansionEntry>& entry_list() const { return entries_; }
  [[nodiscard]] std::size_t physical_width() const { return physical_width_; }
  [[nodiscard]] std::size_t virtual_width() const { return virtual_ends_.empty() ? 0 : virtual_ends_.back(); }

  // The type of a column below virtual_width(), looked up from the entries.
  [[nodiscard]] ColumnType virtual_type(std::size_t column) const;
  // All of them. This allocates virtual_width() bytes: check the width first.
  [[nodiscard]] std::vector<ColumnType> virtual_types() const;

  bool operator==(const VirtualExpander&) const = default;

 private:
  friend class VirtualExpanderBuilder;

  std::vector<ExpansionEntry> entries_;
  std::vector<std::size_t> virtual_ends_;  // by entry: one past its last virtual column
  std::size_t physical_width_ = 0;
};

// Keeps its first error, ignores every later call, and reports the error from build().
class VirtualExpanderBuilder {
 public:
  // `count` fresh columns: words of B8 to B64 read as bits, columns read whole, and Bit columns.
  VirtualExpanderBuilder& expand_bits(std::size_t count, ColumnType storage);
  VirtualExpanderBuilder& pass_through(std::size_t count, ColumnType storage);
  VirtualExpanderBuilder& control_bits(std::size_t count);

  // Reads the physical columns [start, start + count) again. They must lie inside one fresh entry.
  VirtualExpanderBuilder& reuse_pass_through(std::size_t start, std::size_t count);
  VirtualExpanderBuilder& reuse_expand_bits(std::size_t start, std::size_t count);

  [[nodiscard]] Result<VirtualExpander> build() const;

 private:
  VirtualExpanderBuilder& append(const ExpansionEntry& entry);
  VirtualExpanderBuilder& reuse(ExpansionKind kind, std::size_t start, std::size_t count,
                                std::string_view past_the_end);
  VirtualExpanderBuilder& refuse(std::string_view message);

  VirtualExpander expander_;
  std::vector<ExpansionEntry> fresh_;
  Result<void> status_;
};

// The virtual columns [start, start + len).
struct ColRange {
  std::size_t start = 0;
  std::size_t len = 0;

  // start + i; an i at or past len is a bug of the caller.
  [[nodiscard]] std::size_t at(std::size_t i) const;

  bool operator==(const ColRange&) const = default;
};

}  // namespace zorvek
