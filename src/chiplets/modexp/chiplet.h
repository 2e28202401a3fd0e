// The chiplet of one 2048-bit base^65537 mod n, which is the check of an RSA signature: layout.h has its table and
// constraints.h its rules.
#pragma once

#include <memory>

#include "base/error.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

Result<ChipletDef> modexp_chiplet_definition();

// It stands for all of the chiplet's constraints.
std::unique_ptr<InlineKernel> modexp_chiplet_kernel(const KernelBinding& binding);

}  // namespace zorvek
