// A finished proof: all that the proof buffer holds, and nothing that a verifier must not see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bits.h"
#include "commit/fold_proof.h"
#include "field/tower.h"
#include "outer/outer_proof.h"

namespace zorvek {

// The proof's FlatBuffer has signed 32-bit offsets.
inline constexpr std::size_t MAX_PROOF_BYTES = std::size_t{1} << 31;

// The messages of one sumcheck. Each lacks its value 0, which follows from the running claim.
struct SumcheckRecord {
  std::vector<std::vector<TowerB256>> round_polys;
  TowerB256 final_val{};
  std::vector<TowerB256> skip_poly;  // empty without a univariate skip
};

struct TableRecord {
  std::uint64_t num_rows = 0;
  SumcheckRecord zerocheck;
  std::vector<TowerB256> helper_evals;  // the LogUp pair
  std::vector<TowerB256> logup_claims;
  std::vector<TowerB256> claim_point;  // the claims pair: the zerocheck's challenges, and the values at that point
  std::vector<TowerB256> claimed_values;
};

struct ProofRecord {
  Digest trace_root{};
  std::optional<Digest> logup_h_root;
  TableRecord main;
  std::vector<TableRecord> chiplets;
  SumcheckRecord eval_sumcheck;
  std::vector<TowerB256> eval_masters;
  std::vector<TowerB256> eval_masks;
  FoldProof fold;
  std::optional<OuterProof> outer;  // with zero knowledge
};

}  // namespace zorvek
