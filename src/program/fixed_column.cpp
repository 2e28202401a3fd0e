/*
 * Validates fixed columns and finds the one that pins a given column. Each validate_fixed_columns
 * call builds a PinIndex over the list, then takes the columns in order through a range test, the
 * shape rules and a duplicate test, and returns the first refusal. The rules sit in ShapeRules, a
 * visitor with one overload for each alternative of FixedShape. It carries the column type and the
 * optional height exponent, so the same rules serve a program whose table heights are not yet
 * known.
 */
#include "program/fixed_column.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {
namespace {

Failure refuse(std::string_view message) { return protocol_error("fixed_column", message); }

// origin + stride * count, or none when it overflows.
std::optional<std::uint64_t> segment_end(const Segment& segment) {
  // Both steps are tested, as a wrapped end would look small and pass the height test. Stride 4,
  // count 3 and origin 2 give 14, one past the last covered row.
  std::uint64_t end = 0;
  if (__builtin_mul_overflow(segment.stride, segment.count, &end)) return std::nullopt;
  if (__builtin_add_overflow(end, segment.origin, &end)) return std::nullopt;
  return end;
}

// std::visit picks the overload by the alternative's type, so a new shape does not compile until
// it has a rule here.
class ShapeRules {
 public:
  ShapeRules(ColumnType type, std::optional<std::size_t> num_vars) : type_(type), num_vars_(num_vars) {}

  Result<void> operator()(const FirstRowShape& /*shape*/) const { return {}; }
  Result<void> operator()(const LastRowShape& /*shape*/) const { return {}; }

  Result<void> operator()(const CustomShape& shape) const {
    if (num_vars_ && shape.custom_bits.size() != *num_vars_) return refuse("Custom point bit width != num_vars");
    return {};
  }

  Result<void> operator()(const PeriodicShape& shape) const {
    if (!std::has_single_bit(shape.period)) return refuse("Periodic period must be a power of two");
    if (shape.values.size() != shape.period) return refuse("Periodic values length != period");
    if (exceeds_height(shape.period)) return refuse("Periodic period exceeds trace height");
    return check_values(shape.values);
  }

  Result<void> operator()(const SparseShape& shape) const {
    std::vector<std::uint64_t> rows;
    rows.reserve(shape.entries.size());
    for (const SparseEntry& entry : shape.entries) {
      // The addition saturates because row 2^64 - 1 would otherwise wrap to 0 and pass. With H =
      // 8, row 7 gives 8 and is accepted, and row 8 gives 9 and is refused.
      if (exceeds_height(saturating_add(entry.row, 1))) return refuse("Sparse row index exceeds trace height");
      rows.push_back(entry.row);
    }
    // Sorting a copy of the rows makes duplicates adjacent and leaves the entries in the order of
    // the program.
    std::ranges::sort(rows);
    if (std::ranges::adjacent_find(rows) != rows.end()) return refuse("duplicate Sparse row");
    for (const SparseEntry& entry : shape.entries) ZORVEK_TRY(check_values({&entry.value, 1}));
    return {};
  }

  Result<void> operator()(const DenseShape& shape) const {
    if (num_vars_ && shape.values.size() != pow2(*num_vars_)) return refuse("Dense values length != trace height");
    return check_values(shape.values);
  }

  Result<void> operator()(const CadenceShape& shape) const {
    if (shape.stride == 0) return refuse("Cadence stride must be non-zero");
    if (shape.values.size() != shape.stride) return refuse("Cadence values length != stride");
    const auto end = segment_end(shape);
    if (!end) return refuse("Cadence active range overflows");
    if (exceeds_height(*end)) return refuse("Cadence active range exceeds trace height");
    return check_values(shape.values);
  }

  Result<void> operator()(const SegmentsShape& shape) const {
    if (shape.segments.empty()) return refuse("Segments list is empty");
    std::uint64_t previous_end = 0;
    for (const Segment& segment : shape.segments) {
      if (segment.stride == 0) return refuse("Segments stride must be non-zero");
      if (segment.count == 0) return refuse("Segments count must be non-zero");
      if (segment.values.size() != segment.stride) return refuse("Segments values length != stride");
      const auto end = segment_end(segment);
      if (!end) return refuse("Segments active range overflows");
      // Segments may touch but not overlap: after one that ends at 8, the next may start at 8 but
      // not at 7.
      if (segment.origin < previous_end) return refuse("Segments must be sorted by origin and disjoint");
      ZORVEK_TRY(check_values(segment.values));
      previous_end = *end;
    }
    // Stride and count are non-zero, so the ends ascend and the last one bounds them all. One
    // height test is enough.
    if (exceeds_height(previous_end)) return refuse("Segments active range exceeds trace height");
    return {};
  }

 private:
  // False without a height, which is how the rules on H are skipped. pow2 relies on the exponent
  // being below 64, as validate_fixed_column checks.
  [[nodiscard]] bool exceeds_height(std::uint64_t rows) const { return num_vars_ && rows > pow2(*num_vars_); }

  [[nodiscard]] Result<void> check_values(std::span<const TowerB256> values) const {
    const auto is_bit = [](const TowerB256& value) { return value.in_subfield(1); };
    if (type_ == ColumnType::Bit && !std::ranges::all_of(values, is_bit)) {
      return refuse("Bit fixed column value not in {0,1}");
    }
    return {};
  }

  ColumnType type_;
  std::optional<std::size_t> num_vars_;
};

}  // namespace

PinIndex::PinIndex(std::span<const FixedColumn> fixed_columns) {
  by_column_.reserve(fixed_columns.size());
  for (const FixedColumn& pin : fixed_columns) by_column_.push_back(&pin);
  // The sort must be stable: pins of one column keep their list order, so the lower bound in find
  // lands on the earliest.
  std::ranges::stable_sort(by_column_, {}, &FixedColumn::col_idx);
}

const FixedColumn* PinIndex::find(std::size_t column) const {
  const auto pin = std::ranges::lower_bound(by_column_, column, {}, &FixedColumn::col_idx);
  return pin != by_column_.end() && (*pin)->col_idx == column ? *pin : nullptr;
}

Result<void> validate_fixed_column(const FixedShape& shape, ColumnType type, std::optional<std::size_t> num_vars) {
  ZORVEK_CHECK(num_vars.value_or(0) < 64, "table height exceeds the address width");
  return std::visit(ShapeRules(type, num_vars), shape);
}

Result<void> validate_fixed_columns(std::span<const FixedColumn> fixed_columns, std::size_t virtual_width,
                                    const std::function<ColumnType(std::size_t)>& type_of,
                                    std::optional<std::size_t> num_vars) {
  const PinIndex pins(fixed_columns);
  for (const FixedColumn& pin : fixed_columns) {
    // This comes before type_of, which may index the layout with no test of its own, as the
    // overload below does.
    if (pin.col_idx >= virtual_width) return refuse("col_idx out of range");
    ZORVEK_TRY(validate_fixed_column(pin.shape, type_of(pin.col_idx), num_vars));
    // The comparison is by address. For pins on columns 5, 2, 5, the third finds the first and is
    // refused, while the first finds itself.
    if (pins.find(pin.col_idx) != &pin) return refuse("duplicate pin on same column");
  }
  return {};
}

Result<void> validate_fixed_columns(std::span<const FixedColumn> fixed_columns,
                                    std::span<const ColumnType> virtual_layout, std::optional<std::size_t> num_vars) {
  const auto type_of = [&](std::size_t column) { return virtual_layout[column]; };
  return validate_fixed_columns(fixed_columns, virtual_layout.size(), type_of, num_vars);
}

}  // namespace zorvek
