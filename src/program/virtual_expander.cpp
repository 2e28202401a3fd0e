/*
 * Builds and queries the map from physical to virtual columns. The builder's public calls all end
 * in one append step, which records the entry with its running virtual end; fresh entries also
 * advance the physical width, where the next fresh one starts. Queries use the running ends, so an
 * expander stores nothing for each virtual column.
 */
#include "program/virtual_expander.h"

#include <algorithm>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {
namespace {

std::size_t physical_end(const ExpansionEntry& entry) { return saturating_add(entry.phy_col_start, entry.count); }

}  // namespace

std::size_t ExpansionEntry::virtual_count() const {
  // Three B16 columns read as bits give 48 virtual columns; read whole, they give 3.
  return reads_bits() ? saturating_mul(count, column_type_bits(storage)) : count;
}

Result<void> check_entry_storage(const ExpansionEntry& entry) {
  if (entry.reads_bits() && (entry.storage == ColumnType::Bit || entry.storage == ColumnType::B128)) {
    return protocol_error("virtual_expand", "ExpandBits requires B8/B16/B32/B64");
  }
  return {};
}

ColumnType VirtualExpander::virtual_type(std::size_t column) const {
  ZORVEK_CHECK(column < virtual_width(), "virtual column outside the expander");
  // Finds the first entry that ends beyond the column. With ends 8, 8 and 10, column 8 belongs to
  // the third entry, and the empty second one is skipped.
  return entries_[std::ranges::upper_bound(virtual_ends_, column) - virtual_ends_.begin()].virtual_type();
}

std::vector<ColumnType> VirtualExpander::virtual_types() const {
  std::vector<ColumnType> types;
  types.reserve(virtual_width());
  for (const ExpansionEntry& entry : entries_) types.insert(types.end(), entry.virtual_count(), entry.virtual_type());
  return types;
}

VirtualExpanderBuilder& VirtualExpanderBuilder::expand_bits(std::size_t count, ColumnType storage) {
  return append({ExpansionKind::ExpandBits, storage, count, expander_.physical_width_});
}

VirtualExpanderBuilder& VirtualExpanderBuilder::pass_through(std::size_t count, ColumnType storage) {
  return append({ExpansionKind::PassThrough, storage, count, expander_.physical_width_});
}

VirtualExpanderBuilder& VirtualExpanderBuilder::control_bits(std::size_t count) {
  return append({ExpansionKind::ControlBits, ColumnType::Bit, count, expander_.physical_width_});
}

VirtualExpanderBuilder& VirtualExpanderBuilder::reuse_pass_through(std::size_t start, std::size_t count) {
  return reuse(ExpansionKind::ReusePassThrough, start, count,
               "reuse_pass_through: range exceeds declared physical columns");
}

VirtualExpanderBuilder& VirtualExpanderBuilder::reuse_expand_bits(std::size_t start, std::size_t count) {
  return reuse(ExpansionKind::ReuseExpandBits, start, count,
               "reuse_expand_bits: range exceeds declared physical columns");
}

Result<VirtualExpander> VirtualExpanderBuilder::build() const {
  ZORVEK_TRY(status_);
  return expander_;
}

VirtualExpanderBuilder& VirtualExpanderBuilder::append(const ExpansionEntry& entry) {
  if (status_) status_ = check_entry_storage(entry);
  if (!status_) return *this;
  // The saturating sum never decreases, which the binary search in virtual_type needs. Ends and
  // entries must grow together, since a position in one indexes the other.
  expander_.virtual_ends_.push_back(saturating_add(expander_.virtual_width(), entry.virtual_count()));
  expander_.entries_.push_back(entry);
  // A reuse adds virtual columns but no physical ones, so the next fresh entry still starts where
  // the last fresh one ended.
  if (!entry.is_reuse()) {
    expander_.physical_width_ = physical_end(entry);
    fresh_.push_back(entry);
  }
  return *this;
}

VirtualExpanderBuilder& VirtualExpanderBuilder::reuse(ExpansionKind kind, std::size_t start, std::size_t count,
                                                      std::string_view past_the_end) {
  // Subtracting, rather than adding start and count, avoids overflow; once this passes, the sum
  // below is at most the physical width.
  if (start > expander_.physical_width_ || count > expander_.physical_width_ - start) return refuse(past_the_end);
  // Fresh ranges ascend, so if the first one to reach the end begins too late, all the others do.
  const auto source = std::ranges::lower_bound(fresh_, start + count, {}, physical_end);
  // With fresh ranges [0, 3) and [3, 8), columns 4 and 5 lie in the second. Columns 2 and 3
  // straddle both: the range found begins at 3, after 2, so they are refused.
  if (source == fresh_.end() || source->phy_col_start > start) {
    return refuse("reuse: source columns not found in any single fresh entry");
  }
  // The storage is that of the fresh entry, so append also refuses to read Bit or B128 columns
  // again as bits.
  return append({kind, source->storage, count, start});
}

VirtualExpanderBuilder& VirtualExpanderBuilder::refuse(std::string_view message) {
  if (status_) status_ = protocol_error("virtual_expand", message);
  return *this;
}

std::size_t ColRange::at(std::size_t i) const {
  ZORVEK_CHECK(i < len, "ColRange::at out of range");
  return start + i;
}

}  // namespace zorvek
