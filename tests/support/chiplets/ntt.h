// Witnesses and statements of the NTT chiplet.
#pragma once

#include <cstddef>
#include <vector>

#include "chiplets/ntt/chiplet.h"
#include "support/chiplets/pqc.h"

namespace zorvek::test {

// With `ML_KEM_PARAMS`. The steps' own labels are below 1,000.
NttChiplet ntt_chiplet(std::vector<WiringStep> steps);

// Does what the chiplet's fixed columns say, whatever wrote them. `polys` holds the inputs, and receives every
// polynomial that is written.
TableWitness ntt_witness(const NttChiplet& chiplet, Polys& polys);

// The host gives the chiplet `inputs` and claims that it computes `outputs`.
Statement ntt_statement(const NttChiplet& chiplet, const Polys& inputs, const Polys& outputs);

// Forward transforms of `count` random polynomials, 896 rows each.
Statement forward_transform_statement(std::size_t count = 1);

}  // namespace zorvek::test
