// The proof of one table. In transcript order:
//
//   "logup_claim_count", "logup_claim_sum"   the table's LogUp claims s_u
//   "alpha", "r_zerocheck"                   the batching challenge, and the point r
//   the zerocheck                            of the polynomial below, which ends at the claim point
//   "logup_h_count", "logup_h_eval"          the helper planes at the claim point
//   "claimed_val"                            every committed column at the claim point
//
// With R constraints C_j, B boundary constraints, z = 1 under zero knowledge and d = alpha^(R + B + z), the polynomial
// is
//
//   sum_j alpha^j eq(r, x) C_j(x)  +  sum_b alpha^(R + b) [x = row_b] (column_b(x) + value_b)
//     +  z alpha^(R + B) (M(x) + M(x + 1))  +  the LogUp terms from d on (claims/logup.h).
//
// The mask M is a committed random column. Its two terms cancel in the sum, and hide the last round's message.
#pragma once

#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "chiplets/registry.h"
#include "claims/logup.h"
#include "claims/table_proof.h"
#include "commit/fold_pool.h"
#include "commit/one_time_pad.h"
#include "transcript/transcript.h"

namespace zorvek {

// One table, as the prove body has prepared it.
struct TableContext {
  const TableDef& definition;
  const TableShape& shape;
  std::span<const TowerB256> public_inputs;
  const Seed& seed;
  std::size_t table_index;                    // in the pool
  const BusTable& buses;                      // its columns are the virtual ones, with the fixed shapes written in
  std::span<const PolyVariant> unit_columns;  // the virtual columns as the witness has them
  const LogupTableData& logup_data;
};

// What the tables of one proof share.
struct SharedContext {
  const FoldPool& pool;
  std::span<const ColumnSourceSet> sources;  // of every polynomial of the pool
  const BusChallenges& bus_challenges;
  KernelLookup& kernels;  // the call's
  OneTimePad* pad;        // null without zero knowledge
  CancelFlag cancel;
};

// The result borrows from the table's definition, public inputs and rank clocks, and from the pool.
Result<TableProof> run_table_prover(const TableContext& table, const SharedContext& shared, Transcript& transcript);

}  // namespace zorvek
