// The kernel of the Keccak chiplet: a transform for the first two rounds of a low table, an evaluator of the skip round
// of a high one, and `evaluate` for all other rounds.
#pragma once

#include <memory>

#include "sumcheck/inline_kernel.h"

namespace zorvek {

// Null when the table lacks one of the chiplet's cells or roots.
std::unique_ptr<InlineKernel> keccak_chiplet_kernel(const KernelBinding& binding);

}  // namespace zorvek
