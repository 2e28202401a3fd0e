// The opening of the outer layer. Read as polynomials of degree below k, the pad rows and the aux rows c_f give three
// responses, sent by their coefficients in the novel basis. Z is its element k, which vanishes on the message points.
//
//   "outer_r"        "outer_w"    M0 + sum_{f != M0} r_f c_f                  the rows are codewords
//   "outer_r_lin"    "outer_q"    M1 + Z M2 + sum_f weights_f c_f             coefficient k - 1, which is the sum over
//                                                                             the message points, is the target
//   "outer_r_quad"   "outer_p0"   M3 + Z M4 + sum_i rho_i (x_i y_i + z_i)     it vanishes on the data slots
//   "outer_idx"                                                               the columns at which all are checked
//
// The proof format fixes three weaknesses. Nothing shows that M1 sums to zero, and affine row 0 has the constant scale
// 1, so a dishonest prover can hide one false relation there. M1 and M2 are opened apart, so at each opened column the
// low half of "outer_q" minus the M1 cell is an unmasked linear equation in the pad and wire cells. And M3 and M4 are
// opened apart, so the low half of "outer_p0" minus the M3 cell is an unmasked quadratic equation in the wire cells,
// which with the opened wire cells pins down the filler that hides their data slots.
#pragma once

#include "base/cancel.h"
#include "base/error.h"
#include "outer/outer_proof.h"
#include "outer/outer_rows.h"
#include "outer/statement.h"
#include "transcript/transcript.h"

namespace zorvek {

// The target is never looked at: a false statement gives an opening that does not verify.
Result<OuterProof> prove_outer_opening(const PadCommitment& pad, const OuterRowCommitment& aux,
                                       const OuterStatement& statement, Transcript& transcript, CancelFlag cancel);

}  // namespace zorvek
