// The outer layer proves the affine rows and z = x y for every wire. The cells lie in the first data_slots of k message
// points of the rows of a matrix: R rows of pad cells, g rows each of x, y and z cells, and the masks M0 to M4. Rows
// are encoded on the points omega(n + j). With c_f the opened value of row f, and Z the polynomial that vanishes on the
// message points:
//
//   outer_w  = c_M0 + sum r_f c_f
//   outer_q  = c_M1 + Z c_M2 + sum encode(weights of row f) c_f,  and its sum over the message points is the target
//   outer_p0 = c_M3 + Z c_M4 + sum rho_i (x_i y_i + z_i),         and it vanishes on the data slots
#pragma once

#include "program/config.h"
#include "support/verifier/equations.h"
#include "support/verifier/proof_fields.h"
#include "transcript/transcript.h"

namespace zorvek::test::verifier {

void check_outer_layer(const wire::OuterProof& proof, const Digest& pad_root, const ProverConfig& config,
                       const Equations& equations, Transcript& transcript);

}  // namespace zorvek::test::verifier
