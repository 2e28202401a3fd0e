// The polynomial-arithmetic chiplet: sums of products of polynomials in the transform domain of ML-KEM, one pair of
// coefficients a row. It meets other tables only on the coefficient bus.
//
// A fingerprint covers no fixed column, so a kernel serves every product with its number of outputs, whatever the terms
// and the seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "chiplets/poly_arith/layout.h"
#include "chiplets/poly_arith/product_spec.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

struct PolyArithChiplet {
  ChipletDef definition;
  PolyArithLayout layout;
  std::uint64_t num_rows;  // the least power of two that holds 128 rows for each output and term

  static Result<PolyArithChiplet> create(const ProductSpec& spec);
};

// The registry's builders, for `common_term_product`. The copy adds no constraint, so it is nothing to the kernel.
Result<ChipletDef> poly_arith_chiplet_definition(std::size_t count, bool with_copy);
std::unique_ptr<InlineKernel> poly_arith_chiplet_kernel(const KernelBinding& binding, std::size_t count);

}  // namespace zorvek
