/*
 * Prepares what a fold of word bits works on: blocks of 64 words turned into bit planes, and the
 * tables of weight sums that the bytes of a plane select from. Grouping the sources by column lets
 * one block of planes serve all bits read from it.
 */
#include "poly/word_bit_fold.h"

#include <map>
#include <tuple>

#include "base/check.h"
#include "field/column_type.h"
#include "field/linear_map.h"
#include "field/transpose.h"

namespace zorvek {

BitPlanes read_bit_planes(const ColumnBuffer& words, std::size_t first_row) {
  BitPlanes planes;
  visit_cell_type(words.type, [&]<typename F>(std::type_identity<F>) {
    if constexpr (WordField<F>) {
      std::array<typename F::Word, 64> coordinates;
      for (std::size_t done = 0; done < coordinates.size();) {
        // The mask wraps around, more than once if the column is shorter than the block: 16 rows
        // fill it four times.
        const std::size_t row = (first_row + done) & (words.rows - 1);
        const std::size_t count = std::min(coordinates.size() - done, words.rows - row);
        to_tower_block<F>(words.data + row * sizeof(F), std::span(coordinates).subspan(done, count));
        done += count;
      }
      std::ranges::copy(coordinates, planes.begin());
    } else {
      fail_check("only cells of 8 to 64 bits are read as words");
    }
  });
  transpose_bits_64x64(planes);
  return planes;
}

std::vector<WordGroup> group_word_bits(std::span<const LoweredSource> sources) {
  std::vector<WordGroup> groups;
  std::map<std::tuple<std::uintptr_t, ColumnType, bool>, std::size_t> group_of;
  for (SourceIndex source = 0; source < sources.size(); ++source) {
    const auto* poly = std::get_if<PolyVariant>(&sources[source]);
    const auto* bit = poly != nullptr ? poly->as<PolyVariant::WordBit>() : nullptr;
    if (bit == nullptr) continue;
    ZORVEK_CHECK(bit->pos < column_type_bits(bit->words.type), "a bit position lies outside its word");
    const auto address = reinterpret_cast<std::uintptr_t>(bit->words.data);
    // A new key maps to the place where the next line appends its group, so members stay in source
    // order.
    const auto [entry, is_new] = group_of.try_emplace({address, bit->words.type, bit->next_row}, groups.size());
    if (is_new) groups.push_back({.words = bit->words, .next_row = bit->next_row, .members = {}});
    groups[entry->second].members.push_back({.source = source, .pos = static_cast<std::uint32_t>(bit->pos)});
  }
  return groups;
}

WordBitFold::WordBitFold(std::span<const B256> weights)
    : window_(weights.size()), tables_(div_ceil(weights.size(), 8)) {
  // With 2 weights there is one table, and the byte that selects from it also holds bits of later
  // rows, which must add nothing.
  for (std::size_t k = 0; k < tables_.size(); ++k) fill_subset_sums(weights.subspan(8 * k), tables_[k]);
}

}  // namespace zorvek
