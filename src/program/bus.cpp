/*
 * Holds the rules that a table's bus endpoints must satisfy, and the hash that sets Permutation
 * buses apart. The functions share no state, and each check returns the first fault it meets.
 * Clock and column checks judge one endpoint by itself, the pin check needs the endpoints together
 * with their table's fixed columns, and the id and tag checks compare endpoints with each other.
 * They therefore belong on the joined list of all the tables that share buses.
 */
#include "program/bus.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/blake3.h"

namespace zorvek {
namespace {

constexpr std::string_view BUS_TAG_DOMAIN = "zorvek-bus-tag-v1";
constexpr std::uint64_t ROW_INDEX_BYTES = 8;
// Counted in bytes, not characters: a text of 31 bytes is refused and one of 32 passes.
constexpr std::size_t MIN_WAIVER_BYTES = 32;

Failure refuse(std::string_view message) { return protocol_error("logup_bus", message); }

Failure column_out_of_range() { return protocol_error("circuit", "bus source column out of range"); }

// Sources of other kinds pass. The two limits differ because one is a count and the other an
// index: a byte_count may be 1 to 8, a byte_index 0 to 7.
bool clock_fits_row_index(const Source& source) {
  if (const auto* bytes = std::get_if<RowIndexLeBytesKey>(&source.key)) {
    return bytes->byte_count >= 1 && bytes->byte_count <= ROW_INDEX_BYTES;
  }
  const auto* byte = std::get_if<RowIndexByteKey>(&source.key);
  return byte == nullptr || byte->byte_index < ROW_INDEX_BYTES;
}

// Judges only the form of the text. The empty case comes first because the length test would catch
// it too, with a less fitting message.
Result<void> check_waiver_text(std::string_view waiver) {
  if (waiver.empty()) {
    return refuse(
        "permutation bus has an empty clock_waiver; provide a non-empty reason citing the load-bearing AIR constraint");
  }
  if (waiver.size() < MIN_WAIVER_BYTES) {
    return refuse(
        "permutation bus has an under-specified clock_waiver; the reason must be at least 32 chars and cite a "
        "file/line of the load-bearing AIR constraint");
  }
  if (!waiver.starts_with("see ")) {
    return refuse(
        "permutation bus clock_waiver lacks a 'see <path>' citation; waiver text must start with 'see ' followed by "
        "the file path of the load-bearing AIR constraint");
  }
  return {};
}

Result<void> check_pinned(const PinIndex& pins, std::size_t column) {
  const FixedColumn* pin = pins.find(column);
  if (pin == nullptr) {
    return refuse(
        "bus selector or clock phase reads a witness column; every selector, recv_selector and PhaseColumn must be "
        "None or a member of the table's fixed_columns");
  }
  if (is_substituted(pin->shape)) {
    return refuse(
        "bus selector or clock phase is pinned to a substituted shape; FirstRow/LastRow/Custom replace the committed "
        "column with a virtual poly the bus cannot read; pin with Cadence, Segments, Periodic, Sparse or Dense");
  }
  return {};
}

}  // namespace

// A PhaseColumn is no clock, so a Permutation endpoint whose only row-dependent source is a phase
// still needs a waiver.
bool Source::is_clock() const {
  return kind() == SourceKind::RowIndexLeBytes || kind() == SourceKind::RowIndexByte || kind() == SourceKind::EmitRank;
}

// The span points into this source's key, so it ends with the source or with a change of its key.
// Constants and row-index sources give an empty span and so pass every column check.
std::span<const std::size_t> Source::columns() const {
  if (const auto* one = std::get_if<ColumnKey>(&key)) return {&one->column_index, 1};
  if (const auto* phase = std::get_if<PhaseColumnKey>(&key)) return {&phase->column_index, 1};
  if (const auto* several = std::get_if<ColumnsKey>(&key)) return several->column_indices;
  return {};
}

Result<void> check_bus_clock(const PermutationCheckSpec& spec) {
  // Tested before the kinds part ways, so that a Lookup endpoint with a row-index source is held
  // to the same width.
  if (!std::ranges::all_of(spec.sources, clock_fits_row_index)) {
    return refuse(
        "row-index clock wider than 8 bytes; the row-index MLE folds at most 8 and truncates the rest silently");
  }
  if (spec.kind == BusKind::Lookup) {
    if (!spec.clock_waiver) return {};
    return refuse(
        "lookup bus carries a clock_waiver; waivers only apply to Permutation kind, drop the .with_clock_waiver(...) "
        "call");
  }
  // One clock among the sources is enough. Beyond this branch the endpoint has no clock, so the
  // waiver is all that can still admit it.
  if (std::ranges::any_of(spec.sources, &Source::is_clock)) {
    if (!spec.clock_waiver) return {};
    return refuse("permutation bus carries both a clock source and a clock_waiver; pick one shape");
  }
  if (spec.clock_waiver) return check_waiver_text(*spec.clock_waiver);
  return refuse(
      "permutation bus lacks per-row clock stitching; give the Service an EmitRank slot, give a raw spec a "
      "RowIndexLeBytes or RowIndexByte source, or add a clock_waiver citing the AIR constraint that forces per-row "
      "uniqueness");
}

Result<void> check_bus_source_columns(const Source& source, std::size_t virtual_width) {
  for (const std::size_t column : source.columns()) {
    if (column >= virtual_width) return column_out_of_range();
  }
  return {};
}

Result<void> check_bus_columns(const PermutationCheckSpec& spec, std::size_t virtual_width) {
  for (const Source& source : spec.sources) ZORVEK_TRY(check_bus_source_columns(source, virtual_width));
  // An unset selector reads no column and is passed over. With a virtual width of 10, a selector
  // may be 0 to 9.
  for (const auto& selector : {spec.selector, spec.recv_selector}) {
    if (selector && *selector >= virtual_width) return column_out_of_range();
  }
  return {};
}

// Column indices are local to a table, so the endpoints and the fixed columns must come from the
// same one.
Result<void> check_bus_selector_pins(std::span<const PermutationCheck> endpoints,
                                     std::span<const FixedColumn> fixed_columns) {
  const PinIndex pins(fixed_columns);
  for (const auto& [bus_id, spec] : endpoints) {
    if (spec.recv_selector && !spec.selector) return refuse("paired bus has recv_selector without send selector");
    if (spec.selector) ZORVEK_TRY(check_pinned(pins, *spec.selector));
    if (spec.recv_selector) ZORVEK_TRY(check_pinned(pins, *spec.recv_selector));
    // Only phases need a pin among the sources; Column and Columns sources may read witness
    // columns.
    for (const Source& source : spec.sources) {
      if (const auto* phase = std::get_if<PhaseColumnKey>(&source.key)) {
        ZORVEK_TRY(check_pinned(pins, phase->column_index));
      }
    }
  }
  return {};
}

Result<void> check_bus_endpoints(std::span<const PermutationCheck> endpoints) {
  for (const PermutationCheck& endpoint : endpoints) {
    if (!std::ranges::all_of(endpoint.bus_id, [](unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; })) {
      return refuse(
          "bus_id has a non-graphic byte; bus ids must be graphic ASCII (0x21..=0x7E). A space, zero-width, or "
          "homoglyph byte forges a visually identical second bus that balances on its own");
    }
  }
  // The first endpoint of an id sets the kind, since try_emplace leaves an existing entry alone,
  // and each later one is compared with it. The keys are views into the endpoints' own strings.
  std::map<std::string_view, BusKind> kinds;
  for (const auto& [bus_id, spec] : endpoints) {
    if (kinds.try_emplace(bus_id, spec.kind).first->second != spec.kind) {
      return refuse("bus_id has mixed BusKind across endpoints; all endpoints must agree on Permutation or Lookup");
    }
  }
  return {};
}

Digest bus_tag_hash(std::string_view bus_id) {
  // The length goes in as eight bytes in the host's order, 3 for the id "rom", and marks off the
  // id that follows.
  const auto length = std::bit_cast<std::array<std::uint8_t, 8>>(std::uint64_t{bus_id.size()});
  return Blake3().update(BUS_TAG_DOMAIN).update(length).update(bus_id).finalize();
}

Result<void> derive_bus_tags(std::span<const PermutationCheck> endpoints) {
  // A set, because several endpoints share one id. Without it, the repeated ids would make the
  // count below differ from the number of tags.
  std::set<std::string_view> ids;
  for (const auto& [bus_id, spec] : endpoints) {
    if (spec.kind == BusKind::Permutation) ids.insert(bus_id);
  }
  std::set<Digest> tags;
  for (const std::string_view id : ids) tags.insert(bus_tag_hash(id));
  if (tags.contains(Digest{})) {
    return refuse("Permutation bus_id derives the zero tag; its keys would match those of a bus one slot shorter");
  }
  // The ids are distinct by now, so fewer tags than ids, say 2 for 3, means that two ids hashed
  // alike.
  if (tags.size() != ids.size()) {
    return refuse("two Permutation bus ids derive one tag; their keys would cancel across the two buses");
  }
  return {};
}

// A Permutation endpoint with a Columns source of 3 and a RowIndexByte source has 1 + 3 + 1 = 5
// elements; as a Lookup it would have 4.
std::size_t bus_key_width(const PermutationCheckSpec& spec) {
  std::size_t width = spec.kind == BusKind::Permutation ? 1 : 0;
  for (const Source& source : spec.sources) width += source.width();
  return width;
}

}  // namespace zorvek
