// The source of a random program's choices, and the steps that draw on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "support/table_draft.h"

namespace zorvek::test::random_program {

class Choices {
 public:
  // The first eight bytes seed the cells, and the choices that come after the last byte.
  explicit Choices(std::span<const std::uint8_t> bytes) : rest_(bytes) {
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | below(256);
    random = Random(seed);
  }

  // Only a small choice takes a byte.
  std::size_t below(std::size_t bound) {
    if (rest_.empty() || bound > 256) return random.below(bound);
    return std::exchange(rest_, rest_.subspan(1))[0] % bound;
  }
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  bool one_in(std::size_t count) { return below(count) == count - 1; }

  template <typename T>
  T among(std::initializer_list<T> options) {
    return options.begin()[below(options.size())];
  }
  ColumnType type(ColumnType low = ColumnType::Bit, ColumnType high = ColumnType::B128) {
    return COLUMN_TYPES[between(std::to_underlying(low), std::to_underlying(high))];
  }

  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.below(i)]);
  }

  Random random;

 private:
  std::span<const std::uint8_t> rest_;
};

// ---- Columns.

// Uniform cells, or now and then a constant or mostly zero column.
Cells some_cells(Choices& choose, ColumnType type, std::size_t rows);

FixedShape some_shape(Choices& choose, FixedShapeKind kind, ColumnType type, std::size_t rows);
// A Sparse or a Dense shape with these cells.
FixedShape listed_shape(Choices& choose, const Cells& cells, bool sparse);

// A new virtual column with these cells, of a type up to `widest`: a column read whole, a bit of a word, or a word that
// is also read as bits.
std::size_t place(Choices& choose, TableDraft& table, const Cells& cells, ColumnType widest = ColumnType::B128);
std::size_t place_pinned(Choices& choose, TableDraft& table, const FixedShape& shape,
                         ColumnType widest = ColumnType::B128);

// Free columns, pinned ones and second reads.
void add_columns(Choices& choose, TableDraft& table);

// ---- Relations.

// A bus that balances, over some of the tables, which are in table order.
void add_bus(Choices& choose, std::deque<TableDraft>& tables, const std::string& bus_id);

void add_constraints(Choices& choose, TableDraft& table);

}  // namespace zorvek::test::random_program
