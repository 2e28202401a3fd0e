// The evaluation batch turns the claimed values of all tables into one evaluation V_p of each pooled polynomial p, at a
// common point. With the challenges eta, rho and rmix, unit u gets the weight w_u = eta^level eq(rho, slot), and one
// sumcheck proves
//
//   sum_u w_u sum_y committed_u(y) (mix_u(eqw(y)) + [u is read at the next row] eta^W mix_u(eqw(y - 1))),
//
// where eqw are the row weights of the table's claim point, W is the pool's total_levels and mix_u is the lane-mix map
// of the unit's cell type (batch/lane_mix.h). A verifier computes the same sum from the claimed values.
#pragma once

#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "claims/table_proof.h"
#include "commit/fold_pool.h"
#include "commit/one_time_pad.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "field/tower.h"
#include "transcript/transcript.h"

namespace zorvek {

struct EvalBatch {
  B256 eta;
  std::vector<B256> rho;        // one for each block challenge of the pool
  std::vector<TowerB256> rmix;  // eight, or none when every unit is B128

  std::vector<std::vector<TowerB256>> round_messages;  // each round's (masked) values at the points 1 and 2
  std::vector<B256> point;                             // the challenges of the rounds
  TowerB256 final_val;                                 // as absorbed: `final_sum`, or with a pad the last masked claim
  B256 final_sum;                                      // the summand at `point`, never masked

  // One entry for each polynomial but the masks. A polynomial of P variables is read at the last P coordinates.
  std::vector<TowerB256> master_evals;          // V_p
  std::vector<std::vector<B256>> fold_vectors;  // `FoldInput::partial_evals`
};

// Reads `claim_point` and `claimed_values` of each table. `sources` has one set for each polynomial of the pool, the
// masks included. `pad` is null without zero knowledge; else each round takes two of its values.
Result<EvalBatch> prove_eval_batch(const FoldPool& pool, std::span<const TableProof> tables,
                                   std::span<const ColumnSourceSet> sources, Transcript& transcript, CancelFlag cancel,
                                   OneTimePad* pad);

}  // namespace zorvek
