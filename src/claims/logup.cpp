/*
 * Computes the helper columns of all tables, commits to them in one Merkle tree and absorbs its
 * root. The remaining functions combine the claims of the units into one sum and absorb claims and
 * evaluations in a fixed form.
 */
#include "claims/logup.h"

#include <utility>

#include "commit/column_commitment.h"
#include "commit/seeds.h"
#include "commit/source_sets.h"
#include "field/sequences.h"

namespace zorvek {

Result<LogupCommitment> commit_logup_h_columns(std::span<const BusTable> tables, const FoldPool& pool,
                                               std::span<const Seed> table_seeds, const BusChallenges& challenges,
                                               bool zero_knowledge, const Seed& root_seed, Transcript& transcript,
                                               CancelFlag cancel) {
  LogupCommitment commitment;
  for (const BusTable& table : tables) {
    commitment.tables.push_back(ZORVEK_TRY(logup_helper_columns(table, challenges, cancel)));
  }
  const FoldLayer* layer = pool.find_polynomial(LayerKind::Helper);
  // With no helper polynomial in the pool, the result has the table data but no sources and no
  // tree, and no root is absorbed.
  if (layer == nullptr) return commitment;

  // The spans are taken once commitment.tables is complete. The sources go on borrowing these
  // planes after the function returns.
  std::vector<std::span<const B128>> planes;
  planes.reserve(tables.size());
  for (const LogupTableData& data : commitment.tables) planes.emplace_back(data.planes);
  std::vector<Seed> helper_seeds;
  helper_seeds.reserve(table_seeds.size());
  // Each table's seed is derived anew under its own label, so the helper planes do not use the
  // table seed itself.
  for (const Seed& seed : table_seeds) helper_seeds.push_back(derive_labelled_seed(seed, "logup_h", 0));
  std::optional<Seed> mask_seed;
  if (zero_knowledge) mask_seed = derive_pad_seed(root_seed, transcript, "fold_mask");

  commitment.sources = ZORVEK_TRY(table_source_sets(pool, planes, helper_seeds, mask_seed));
  const auto pieces = ZORVEK_TRY(FoldPool::polynomial_pieces(*layer, commitment.sources, pool.runs.size()));
  MerkleTree tree = ZORVEK_TRY(commit_columns(pool.plan, *layer, pieces, cancel));
  transcript.absorb_bytes("logup_h_root", tree.root());
  commitment.tree = std::move(tree);
  return commitment;
}

B256 logup_claimed_sum(std::span<const B256> claims, const B256& d, const B256& alpha) {
  // Claims take the odd powers of alpha: claim 0 has the factor d alpha, claim 1 d alpha^3, claim
  // 2 d alpha^5.
  return dot_product(claims, geometric_sequence(d * alpha, square(alpha), claims.size()));
}

void absorb_logup_claims(Transcript& transcript, std::span<const B256> claims) {
  // The count goes first, so that lists of different lengths cannot yield the same sequence of
  // absorbed items.
  transcript.absorb_u64("logup_claim_count", claims.size());
  for (const B256& claim : claims) transcript.absorb_element("logup_claim_sum", claim);
}

void absorb_logup_h_evals(Transcript& transcript, std::span<const B256> evals) {
  transcript.absorb_u64("logup_h_count", evals.size());
  for (const B256& eval : evals) transcript.absorb_element("logup_h_eval", eval);
}

}  // namespace zorvek
