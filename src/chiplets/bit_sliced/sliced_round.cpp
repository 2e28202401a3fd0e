/*
 * Sorts a kernel's cells into stored bits, which go to the plane reader, and items, which are read
 * as field elements. The check for whether slicing pays and the sorting itself both rely on the
 * same test, sliced_bit(), so they agree on what counts as a bit.
 */
#include "chiplets/bit_sliced/sliced_round.h"

#include <algorithm>
#include <variant>

namespace zorvek {
namespace {

// The stored bit behind a source, or null for an item.
const PolyVariant* sliced_bit(const RoundSources& sources, SourceIndex source) {
  const auto* folded = std::get_if<FoldedWordBit>(&sources[source]);
  const PolyVariant* stored = folded != nullptr ? &folded->stored : std::get_if<PolyVariant>(&sources[source]);
  if (stored == nullptr || !is_stored_bit(*stored)) return nullptr;
  const auto* bit = stored->as<PolyVariant::WordBit>();
  // A null `bit` means a `Bit` column, which is accepted whatever the width rule says.
  return bit == nullptr || column_type_bits(bit->words.type) >= B32::BITS ? stored : nullptr;
}

}  // namespace

bool is_worth_slicing(std::span<const SourceIndex> cells, const RoundSources& sources) {
  if (sources.bound_variables() > 1) return false;
  const auto is_bit = [&](SourceIndex source) { return sliced_bit(sources, source) != nullptr; };
  // A strict majority: of 10 cells, 5 bits are too few and 6 are enough. An empty list gives 0 >
  // 0, so it is not sliced.
  return 2 * static_cast<std::size_t>(std::ranges::count_if(cells, is_bit)) > cells.size();
}

// back() needs at least one fold weight, even in the first round. There r goes unused, since mode
// 0 has no powers of r.
SlicedRound::SlicedRound(std::span<const SourceIndex> cells, const RoundSources& sources)
    : item_of(cells.size()), r(sources.fold_weights().back()) {
  // Positions in `cells` are kept on both sides. For a bit, a word and a bit, the planes go to
  // places 0 and 2, `item_of` is {none, 0, none} and `items` holds the word alone.
  for (std::size_t position = 0; position < cells.size(); ++position) {
    if (const PolyVariant* bit = sliced_bit(sources, cells[position])) {
      bits.add(*bit, position);
    } else {
      item_of[position] = static_cast<std::uint32_t>(items.size());
      items.push_back(cells[position]);
    }
  }
  // The order of `items` must stay as it is from here on, because item i is also node i of the
  // field tape.
  item_selection = sources.select(items);
}

}  // namespace zorvek
