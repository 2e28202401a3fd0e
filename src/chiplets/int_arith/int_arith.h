// The chiplet of 32- and 64-bit integer operations: layout.h has its table and constraints.h its rules.
#pragma once

#include <cstddef>
#include <memory>

#include "base/error.h"
#include "chiplets/int_arith/layout.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

struct ArithmeticChiplet {
  static Result<ChipletDef> definition(const IntArithmeticLayout& layout);
  static std::unique_ptr<InlineKernel> kernel(std::size_t bit_width, const KernelBinding& binding);
};

// The registry's builders. A fingerprint covers neither the height nor the number of operations.
template <std::size_t BIT_WIDTH>
Result<ChipletDef> int_arith_chiplet_definition() {
  return ArithmeticChiplet::definition(ZORVEK_TRY(IntArithmeticLayout::compute(BIT_WIDTH, 1, 1)));
}

template <std::size_t BIT_WIDTH>
std::unique_ptr<InlineKernel> int_arith_chiplet_kernel(const KernelBinding& binding) {
  return ArithmeticChiplet::kernel(BIT_WIDTH, binding);
}

}  // namespace zorvek
