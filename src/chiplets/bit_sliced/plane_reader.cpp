/*
 * Gathers bit-valued sources by the word column they come from, then reads 64 rows of each column
 * at once and hands every source its plane. add() builds the groups and read() walks them, so all
 * sources are added first. Sources of one group share a single transpose, whatever their number.
 */
#include "chiplets/bit_sliced/plane_reader.h"

#include <algorithm>
#include <array>

#include "base/check.h"
#include "field/transpose.h"
#include "poly/word_bit_fold.h"

namespace zorvek {
namespace {

// A `Bit` column counts as words of one bit.
PolyVariant::WordBit as_word_bit(const PolyVariant& source) {
  ZORVEK_CHECK(is_stored_bit(source), "only stored bits are read as planes");
  if (const auto* bit = source.as<PolyVariant::WordBit>()) return *bit;
  const auto* column = source.as<PolyVariant::Column>();
  // A `Bit` cell is bit 0 of its word, so its plane is the first one after the transpose.
  return {.words = column->cells, .pos = 0, .next_row = column->next_row};
}

std::array<std::uint64_t, 64> read_planes(const ColumnBuffer& cells, std::size_t first_row, std::size_t stride) {
  if (stride == 1 && cells.type != ColumnType::Bit) return read_bit_planes(cells, first_row);
  std::array<std::uint64_t, 64> planes;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    // The mask wraps rows only if their number is a power of two. With 256 rows, first_row 250 and
    // stride 4, i = 2 gives 258 & 255 = row 2.
    planes[i] = cells.tower_word((first_row + i * stride) & (cells.rows - 1));
  }
  // Before this, planes[i] is the word of row i. Afterwards bit i of planes[p] is bit p of that
  // word.
  transpose_bits_64x64(planes);
  return planes;
}

}  // namespace

bool is_stored_bit(const PolyVariant& source) {
  const auto* column = source.as<PolyVariant::Column>();
  return column != nullptr ? column->cells.type == ColumnType::Bit : source.as<PolyVariant::WordBit>() != nullptr;
}

void PlaneReader::add(const PolyVariant& source, std::size_t place) {
  const PolyVariant::WordBit bit = as_word_bit(source);
  ZORVEK_CHECK(bit.pos < column_type_bits(bit.words.type), "a bit position lies outside its word");
  // The bits of a word mostly come together, so the search starts at the end.
  auto group = std::find_if(groups_.rbegin(), groups_.rend(), [&](const Group& known) {
    // The same word at this row and at the next needs two groups, because the two read different
    // rows.
    return known.cells == bit.words && known.next_row == bit.next_row;
  });
  if (group == groups_.rend()) {
    groups_.push_back({.cells = bit.words, .next_row = bit.next_row, .members = {}});
    // push_back may move the groups, so the iterator has to be taken anew.
    group = groups_.rbegin();
  }
  group->members.push_back({.place = static_cast<std::uint32_t>(place), .pos = static_cast<std::uint32_t>(bit.pos)});
}

void PlaneReader::read(std::size_t first_row, std::size_t stride, std::span<std::uint64_t> out) const {
  for (const Group& group : groups_) {
    // The next row shifts the start by one and leaves the stride alone. Places that were never
    // added are not written, so the caller must know which ones hold planes.
    const std::array<std::uint64_t, 64> planes = read_planes(group.cells, first_row + (group.next_row ? 1 : 0), stride);
    for (const Member& member : group.members) out[member.place] = planes[member.pos];
  }
}

}  // namespace zorvek
