// Bus endpoints. An endpoint is one table's part in a LogUp bus: every selected row contributes a key made of the
// elements that its sources list. All endpoints with the same bus id form one bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bits.h"
#include "base/error.h"
#include "field/tower.h"
#include "program/fixed_column.h"

namespace zorvek {

enum class BusKind : std::uint8_t { Permutation = 0, Lookup = 1 };

// The two sides of an ordered bus number their emissions independently. Built-in chiplets are responders.
enum class EmitSide : std::uint8_t { Request = 0, Response = 1 };

struct ColumnKey {
  std::size_t column_index = 0;
  bool operator==(const ColumnKey&) const = default;
};

// One key element a column.
struct ColumnsKey {
  std::vector<std::size_t> column_indices{};
  bool operator==(const ColumnsKey&) const = default;
};

// One element: the low byte_count bytes of the row index, as a tower integer.
struct RowIndexLeBytesKey {
  std::uint64_t byte_count = 0;
  bool operator==(const RowIndexLeBytesKey&) const = default;
};

// A 128-bit constant in tower coordinates.
struct ConstantKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  [[nodiscard]] TowerB256 value() const { return TowerB256{{low, high, 0, 0}}; }
  bool operator==(const ConstantKey&) const = default;
};

// One byte of the row index, as a tower integer.
struct RowIndexByteKey {
  std::uint64_t byte_index = 0;
  bool operator==(const RowIndexByteKey&) const = default;
};

// A column that a chiplet must pin.
struct PhaseColumnKey {
  std::size_t column_index = 0;
  bool operator==(const PhaseColumnKey&) const = default;
};

// The label of the row's rank among the emissions of this side (ordered_bus.h).
struct EmitRankKey {
  EmitSide side = EmitSide::Request;
  bool operator==(const EmitRankKey&) const = default;
};

// The order of the alternatives is hashed into program identities and fingerprints. Bundles swap Constant and
// RowIndexByte.
using SourceKey =
    std::variant<ColumnKey, ColumnsKey, RowIndexLeBytesKey, ConstantKey, RowIndexByteKey, PhaseColumnKey, EmitRankKey>;
enum class SourceKind : std::uint8_t {
  Column,
  Columns,
  RowIndexLeBytes,
  Constant,
  RowIndexByte,
  PhaseColumn,
  EmitRank
};

struct Source {
  SourceKey key{};
  std::string challenge_label{};

  [[nodiscard]] SourceKind kind() const { return static_cast<SourceKind>(key.index()); }
  // RowIndexLeBytes, RowIndexByte and EmitRank.
  [[nodiscard]] bool is_clock() const;
  // The virtual columns read: one for Column and PhaseColumn, the list of Columns, else none.
  [[nodiscard]] std::span<const std::size_t> columns() const;
  // The number of key elements.
  [[nodiscard]] std::size_t width() const { return kind() == SourceKind::Columns ? columns().size() : 1; }

  bool operator==(const Source&) const = default;
};

struct PermutationCheckSpec {
  std::optional<std::size_t> selector{};       // the send selector; without one every row is selected
  std::optional<std::size_t> recv_selector{};  // only beside a selector
  std::vector<Source> sources{};
  std::optional<std::string> clock_waiver{};  // why a Permutation endpoint needs no clock source
  BusKind kind = BusKind::Permutation;

  bool operator==(const PermutationCheckSpec&) const = default;
};

struct PermutationCheck {
  std::string bus_id{};
  PermutationCheckSpec spec{};

  bool operator==(const PermutationCheck&) const = default;
};

// Row-index clocks fit 8 bytes; a Permutation endpoint has either a clock or a proper waiver, a Lookup one no waiver.
Result<void> check_bus_clock(const PermutationCheckSpec& spec);

// The source's columns are below the virtual width.
Result<void> check_bus_source_columns(const Source& source, std::size_t virtual_width);

// The same for all that an endpoint reads: its sources and both selectors.
Result<void> check_bus_columns(const PermutationCheckSpec& spec, std::size_t virtual_width);

// Selectors and clock phases are pinned, and not to a substituted shape.
Result<void> check_bus_selector_pins(std::span<const PermutationCheck> endpoints,
                                     std::span<const FixedColumn> fixed_columns);

// Bus ids are graphic ASCII, and the endpoints of a bus agree on its kind.
Result<void> check_bus_endpoints(std::span<const PermutationCheck> endpoints);

// BLAKE3("zorvek-bus-tag-v1" || u64 length || id). Read as tower coordinates it is the last element of every key of a
// Permutation bus, so that keys of different buses cannot cancel.
Digest bus_tag_hash(std::string_view bus_id);

// The tags of the Permutation buses are non-zero and distinct.
Result<void> derive_bus_tags(std::span<const PermutationCheck> endpoints);

// The number of key elements, the tag of a Permutation bus included.
std::size_t bus_key_width(const PermutationCheckSpec& spec);

}  // namespace zorvek
