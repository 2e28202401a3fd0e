// What the proof of one table leaves for the evaluation batch, the outer layer and the proof record. With zero
// knowledge every published value is masked: a pad value has been added to it, in polynomial form. Nothing
// here is then secret.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/secret.h"
#include "field/b256.h"
#include "field/tower.h"
#include "program/expansion_table.h"
#include "program/ordered_bus.h"
#include "program/program.h"
#include "program/table_shape.h"
#include "skip/skip_weights.h"
#include "sumcheck/sumcheck.h"

namespace zorvek {

struct TableProof {
  // The table, borrowed.
  const TableDef* definition = nullptr;
  const ExpansionTable* expansion = nullptr;  // the pool's, so packed under zero knowledge
  std::span<const TowerB256> public_inputs;   // none for a chiplet
  std::span<const std::optional<RankClock>> rank_clocks;
  TableShape shape;

  B256 alpha;
  std::vector<B256> zerocheck_point;  // "r_zerocheck"
  SumcheckProof zerocheck;            // its point is the list of challenges that the proof carries
  SkipPointWeights claim_point;       // the row weights of that point

  // Masked.
  std::vector<B256> logup_claims;
  std::vector<B256> helper_evals;
  SecretVector<B256> claimed_values;  // in the order of claim_values.h; masked where they were found, so wiped too
};

// The claim in `word_slot` is the word whose `bit_width` bits are claimed in the slots from `first_bit_slot` on.
struct ClaimedTriple {
  std::size_t word_slot = 0;
  std::size_t first_bit_slot = 0;
  std::size_t bit_width = 0;

  bool operator==(const ClaimedTriple&) const = default;
};

// One triple for each link of the table.
std::vector<ClaimedTriple> resolve_index_triples(const ExpansionTable& expansion);

}  // namespace zorvek
