// Fixed columns: virtual columns whose values belong to the program. The host fills them like any other column, and a
// verifier compares their claims with the shape. Below, H = 2^num_vars is the table's height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/error.h"
#include "field/column_type.h"
#include "field/tower.h"

namespace zorvek {

// Despite its name: 1 on every row but the last. Hosts rely on it.
struct FirstRowShape {
  bool operator==(const FirstRowShape&) const = default;
};

// Despite its name: 1 on row 0 only. Hosts rely on it.
struct LastRowShape {
  bool operator==(const LastRowShape&) const = default;
};

// 1 on the one row whose bit k is the low bit of custom_bits[k].
struct CustomShape {
  std::vector<std::uint8_t> custom_bits{};
  bool operator==(const CustomShape&) const = default;
};

// Row r holds values[r mod period].
struct PeriodicShape {
  std::vector<TowerB256> values{};
  std::uint64_t period = 0;
  bool operator==(const PeriodicShape&) const = default;
};

struct SparseEntry {
  std::uint64_t row = 0;
  TowerB256 value{};
  bool operator==(const SparseEntry&) const = default;
};

// Zero outside the listed rows, which come in any order.
struct SparseShape {
  std::vector<SparseEntry> entries{};
  bool operator==(const SparseShape&) const = default;
};

// Row r holds values[r].
struct DenseShape {
  std::vector<TowerB256> values{};
  bool operator==(const DenseShape&) const = default;
};

// Row origin + j * stride + o holds values[o], for j < count and o < stride.
struct Segment {
  std::vector<TowerB256> values{};
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
  std::uint64_t origin = 0;
  bool operator==(const Segment&) const = default;
};

// One segment, whose count may be 0, and zero elsewhere.
using CadenceShape = Segment;

// Disjoint segments in ascending order, and zero elsewhere.
struct SegmentsShape {
  std::vector<Segment> segments{};
  bool operator==(const SegmentsShape&) const = default;
};

// The order of the alternatives is that of bundles and program identities.
using FixedShape = std::variant<FirstRowShape, LastRowShape, CustomShape, PeriodicShape, SparseShape, DenseShape,
                                CadenceShape, SegmentsShape>;
enum class FixedShapeKind : std::uint8_t { FirstRow, LastRow, Custom, Periodic, Sparse, Dense, Cadence, Segments };

inline FixedShapeKind kind_of(const FixedShape& shape) { return static_cast<FixedShapeKind>(shape.index()); }

// FirstRow, LastRow and Custom: the constraints read the shape's own polynomial in place of the witness column.
inline bool is_substituted(const FixedShape& shape) { return kind_of(shape) <= FixedShapeKind::Custom; }

struct FixedColumn {
  FixedShape shape{};
  std::size_t col_idx = 0;  // the pinned virtual column
  bool operator==(const FixedColumn&) const = default;
};

// Finds, in logarithmic time, the first fixed column of a list that pins a given column. Borrows the list.
class PinIndex {
 public:
  explicit PinIndex(std::span<const FixedColumn> fixed_columns);

  // Null for a witness column.
  [[nodiscard]] const FixedColumn* find(std::size_t column) const;

 private:
  std::vector<const FixedColumn*> by_column_;
};

// The rules of one shape on a column of the given type. Those that involve H are skipped without num_vars.
Result<void> validate_fixed_column(const FixedShape& shape, ColumnType type, std::optional<std::size_t> num_vars);

// For each fixed column in order: it is inside the layout, its shape is valid, and no earlier one pins its column.
Result<void> validate_fixed_columns(std::span<const FixedColumn> fixed_columns,
                                    std::span<const ColumnType> virtual_layout, std::optional<std::size_t> num_vars);

// The same, for a layout that may be too wide to spell out.
Result<void> validate_fixed_columns(std::span<const FixedColumn> fixed_columns, std::size_t virtual_width,
                                    const std::function<ColumnType(std::size_t)>& type_of,
                                    std::optional<std::size_t> num_vars);

}  // namespace zorvek
