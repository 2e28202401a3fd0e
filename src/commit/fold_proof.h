// The opening proof of the fold commitment, as it goes into the proof buffer.
#pragma once

#include <vector>

#include "base/bits.h"
#include "field/tower.h"
#include "transcript/merkle/merkle_tree.h"

namespace zorvek {

struct FoldProof {
  std::vector<TowerB256> round_values;  // for each variable, the round polynomial at 1 and its leading coefficient
  std::vector<Digest> layer_roots;      // one for each round layer
  std::vector<TowerB256> final_layer;
  // One for each layer of the plan. Leaves are as they were hashed: lane words, or symbols in polynomial form.
  std::vector<MerkleBatchOpening> openings;
};

}  // namespace zorvek
