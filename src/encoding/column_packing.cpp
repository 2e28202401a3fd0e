// Sources are read again for every coset, so packing is hot. Placing a cell is GF(2)-linear: where the pool puts cells,
// at multiples of their width in a B128 word, it takes one table look-up for each byte and no product.
#include "encoding/column_packing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "base/check.h"
#include "field/column_type.h"
#include "field/lane.h"
#include "field/linear_map.h"
#include "field/tower.h"

namespace zorvek {
namespace {

constexpr std::size_t BATCH_ROWS = 512;

// Table k maps a cell to its product with tower basis element k * Cell::BITS. For Bit, the unit is a byte of eight
// bits.
template <class Cell>
class PlacementTables {
 public:
  static const ByteTable<B128, sizeof(Cell)>& at_bit(std::size_t bit) {
    static const PlacementTables instance;
    return instance.tables_[bit / UNIT_BITS];
  }

 private:
  static constexpr std::size_t UNIT_BITS = 8 * sizeof(Cell);

  PlacementTables() {
    for (std::size_t k = 0; k < tables_.size(); ++k) {
      std::array<B128, UNIT_BITS> rows;
      for (std::size_t i = 0; i < UNIT_BITS; ++i) {
        if constexpr (std::is_same_v<Cell, Bit>) {
          rows[i] = TOWER_TO_POLYNOMIAL[k * UNIT_BITS + i];
        } else {
          rows[i] = TOWER_TO_POLYNOMIAL[k * UNIT_BITS] * LIFT<Cell>[i];
        }
      }
      tables_[k].assign(rows);
    }
  }

  std::array<ByteTable<B128, sizeof(Cell)>, B128::BITS / UNIT_BITS> tables_;
};

template <class Cell>
void add_looked_up(const std::uint8_t* cells, std::size_t bit, std::span<B128> out) {
  const auto& table = PlacementTables<Cell>::at_bit(bit);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] += table.apply(cells + i * sizeof(Cell));
}

// Adds the leading Bit entries that fall into one byte of the tower coordinates, and returns their number.
std::size_t add_bit_byte(std::span<const PlacedColumn> entries, std::size_t first_row, std::span<B128> out) {
  std::array<std::uint8_t, BATCH_ROWS> bytes;
  const std::size_t rows = out.size();
  std::fill_n(bytes.begin(), rows, 0);
  std::size_t used = 0;
  for (const PlacedColumn& entry : entries) {
    if (entry.column.type != ColumnType::Bit || entry.bit / 8 != entries.front().bit / 8) break;
    const std::uint8_t* cells = entry.column.data + first_row;
    const auto mask = static_cast<std::uint8_t>(1U << entry.bit % 8);
    for (std::size_t i = 0; i < rows; ++i) bytes[i] ^= static_cast<std::uint8_t>(-(cells[i] & 1)) & mask;
    ++used;
  }
  add_looked_up<Bit>(bytes.data(), entries.front().bit, out);
  return used;
}

// Adds as many leading entries as one table serves, and returns their number: 0 when there is no table for the first.
std::size_t add_by_table(std::span<const PlacedColumn> entries, std::size_t first_row, std::span<B128> out) {
  const PlacedColumn& entry = entries.front();
  return visit_cell_type(entry.column.type, [&]<class Cell>(std::type_identity<Cell>) -> std::size_t {
    if constexpr (std::is_same_v<Cell, Bit>) {
      return add_bit_byte(entries, first_row, out);
    } else if constexpr (WordField<Cell>) {
      if (entry.bit % Cell::BITS != 0) return 0;
      add_looked_up<Cell>(entry.column.data + first_row * sizeof(Cell), entry.bit, out);
      return 1;
    } else {
      return 0;
    }
  });
}

template <class Lane>
void add_by_products(const PlacedColumn& entry, std::size_t first_row, std::span<Lane> out) {
  std::array<Lane, BATCH_ROWS> cells;
  embed_rows(entry.column, first_row, std::span(cells).first(out.size()));
  const Lane factor = tower_basis_element<Lane>(entry.bit);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] += factor * cells[i];
}

template <class Lane>
void pack_batch(std::span<const PlacedColumn> entries, std::size_t first_row, std::span<Lane> out) {
  std::ranges::fill(out, Lane{});
  while (!entries.empty()) {
    std::size_t used = 0;
    if constexpr (std::is_same_v<Lane, B128>) used = add_by_table(entries, first_row, out);
    if (used == 0) add_by_products(entries[used++], first_row, out);
    entries = entries.subspan(used);
  }
}

}  // namespace

template <class Lane>
void embed_rows(const ColumnBuffer& column, std::size_t first_row, std::span<Lane> out) {
  visit_cell_type(column.type, [&]<class Cell>(std::type_identity<Cell>) {
    if constexpr (Cell::BITS <= Lane::BITS) {
      embed_block<Lane, Cell>(column.data + first_row * sizeof(Cell), out);
    } else {
      fail_unreachable("ms03");
    }
  });
}

template <class Lane>
void pack_rows(std::span<const PlacedColumn> entries, std::size_t first_row, std::span<Lane> out) {
  for (std::size_t done = 0; done < out.size(); done += BATCH_ROWS) {
    pack_batch(entries, first_row + done, out.subspan(done, std::min(BATCH_ROWS, out.size() - done)));
  }
}

template void embed_rows(const ColumnBuffer&, std::size_t, std::span<B32>);
template void embed_rows(const ColumnBuffer&, std::size_t, std::span<B64>);
template void embed_rows(const ColumnBuffer&, std::size_t, std::span<B128>);
template void pack_rows(std::span<const PlacedColumn>, std::size_t, std::span<B32>);
template void pack_rows(std::span<const PlacedColumn>, std::size_t, std::span<B64>);
template void pack_rows(std::span<const PlacedColumn>, std::size_t, std::span<B128>);

}  // namespace zorvek
