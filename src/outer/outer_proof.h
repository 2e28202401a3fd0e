// The opening of the zero-knowledge layer, as it goes into the proof buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bits.h"
#include "field/tower.h"

namespace zorvek {

// Some columns of one committed matrix of codewords.
struct OuterQueryOpening {
  std::vector<std::uint32_t> positions;
  std::vector<TowerB256> values;  // for each position, the cell of every row
  std::vector<Digest> siblings;   // these two are the Merkle batch opening of the positions
  std::vector<Digest> cap_nodes;
};

struct OuterProof {
  Digest pad_root{};
  Digest aux_root{};
  std::vector<TowerB256> outer_w;
  std::vector<TowerB256> outer_q;
  std::vector<TowerB256> outer_p0;
  OuterQueryOpening pad_opening;
  OuterQueryOpening aux_opening;
};

}  // namespace zorvek
