// The storage types of columns, and the step from a type named at run time to code written for its cells.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "field/lane.h"

namespace zorvek {

// The numbers are those of the host's column records, of bundles and of program identities.
enum class ColumnType : std::uint8_t { Bit = 0, B8 = 1, B16 = 2, B32 = 3, B64 = 4, B128 = 5 };

inline constexpr std::array<ColumnType, 6> COLUMN_TYPES{ColumnType::Bit, ColumnType::B8,  ColumnType::B16,
                                                        ColumnType::B32, ColumnType::B64, ColumnType::B128};

constexpr std::optional<ColumnType> column_type_from_code(std::uint64_t code) {
  if (code >= COLUMN_TYPES.size()) return std::nullopt;
  return COLUMN_TYPES[code];
}

// 1, 8, 16, 32, 64, 128.
constexpr std::size_t column_type_bits(ColumnType type) {
  return type == ColumnType::Bit ? 1 : std::size_t{4} << static_cast<unsigned>(type);
}

// The bytes of a stored cell: 1, 1, 2, 4, 8, 16.
constexpr std::size_t element_size(ColumnType type) { return (column_type_bits(type) + 7) / 8; }

// log2(256 / bits), the coordinates of a point that select a cell within 256 bits of packed cells: 8, 5, 4, 3, 2, 1.
constexpr std::size_t packed_eq_coordinates(ColumnType type) {
  return static_cast<std::size_t>(std::countr_zero(256 / column_type_bits(type)));
}

template <CellType F>
inline constexpr ColumnType COLUMN_TYPE_OF =
    F::BITS == 1 ? ColumnType::Bit : static_cast<ColumnType>(std::countr_zero(F::BITS) - 2);

// Calls the visitor for the type's cells:  visit_cell_type(type, [&]<typename F>(std::type_identity<F>) { ... });
template <typename Visitor>
constexpr decltype(auto) visit_cell_type(ColumnType type, Visitor&& visitor) {
  switch (type) {
    case ColumnType::Bit:
      return visitor(std::type_identity<Bit>{});
    case ColumnType::B8:
      return visitor(std::type_identity<B8>{});
    case ColumnType::B16:
      return visitor(std::type_identity<B16>{});
    case ColumnType::B32:
      return visitor(std::type_identity<B32>{});
    case ColumnType::B64:
      return visitor(std::type_identity<B64>{});
    case ColumnType::B128:
      break;
  }
  return visitor(std::type_identity<B128>{});
}

// Lifts out.size() cells of the given type; `cells` needs no alignment.
inline void lift_block(ColumnType type, const void* cells, std::span<B128> out) {
  visit_cell_type(type, [&]<typename F>(std::type_identity<F>) { lift_block<F>(cells, out); });
}
inline void lift_column(ColumnType type, const void* cells, std::span<B256> out) {
  visit_cell_type(type, [&]<typename F>(std::type_identity<F>) { lift_column<F>(cells, out); });
}

// The width of the lane words in which columns are committed.
enum class LaneKind : std::uint8_t { B32 = 0, B64 = 1, B128 = 2 };

// 4, 8, 16.
constexpr std::size_t lane_kind_bytes(LaneKind kind) { return std::size_t{4} << static_cast<unsigned>(kind); }

}  // namespace zorvek
