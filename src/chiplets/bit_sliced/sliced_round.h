// A kernel's cells in the first two rounds, sorted into those that are still stored bits and the others, its items:
// whole words, and in the second round also the `Bit` columns, which the first has folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chiplets/bit_sliced/plane_reader.h"
#include "poly/round_source.h"

namespace zorvek {

// Whether at most one variable is bound, and most of the cells can be sliced. Bits of words narrower than `B32` are
// not: they would leave most of each transpose empty.
bool is_worth_slicing(std::span<const SourceIndex> cells, const RoundSources& sources);

struct SlicedRound {
  SlicedRound(std::span<const SourceIndex> cells, const RoundSources& sources);

  PlaneReader bits;                                   // the place of a bit is its position in `cells`
  std::vector<SourceIndex> items;                     // the sources of the other cells
  std::vector<std::optional<std::uint32_t>> item_of;  // by position in `cells`; none for a bit
  SourceSelection item_selection;
  B256Multiplier r;  // the value of the bound variable, if there is one
};

}  // namespace zorvek
