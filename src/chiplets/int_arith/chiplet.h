// The chiplet of 32- and 64-bit integer operations: layout.h has its table and constraints.h its rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "chiplets/int_arith/layout.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

// For a table that starts with `op_count` operations. The fingerprint depends on the width alone.
Result<ChipletDef> int_arith_chiplet_definition(std::size_t bit_width, std::uint64_t num_rows = 1,
                                                std::uint64_t op_count = 1);

std::unique_ptr<InlineKernel> int_arith_chiplet_kernel(const KernelBinding& binding, std::size_t bit_width);

}  // namespace zorvek
