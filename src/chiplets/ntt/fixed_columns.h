// A wiring schedule, written into the fixed columns of the NTT chiplet. Its steps take consecutive rows from row 0.
#pragma once

#include <vector>

#include "chiplets/ntt/layout.h"
#include "chiplets/pqc/fixed_segments.h"
#include "chiplets/pqc/wiring.h"

namespace zorvek {

// The columns that are fixed, in the order in which the chiplet pins them.
std::vector<std::size_t> ntt_pinned_columns(const NttLayout& layout);

std::vector<FixedColumn> ntt_fixed_columns(const WiringSchedule& schedule, const NttLayout& layout);

}  // namespace zorvek
