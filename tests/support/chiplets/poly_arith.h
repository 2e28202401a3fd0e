// Witnesses and statements of the polynomial-arithmetic chiplet.
#pragma once

#include <cstddef>

#include "chiplets/poly_arith/chiplet.h"
#include "support/chiplets/pqc.h"

namespace zorvek::test {

// Does what the chiplet's fixed columns say. `polys` holds the inputs.
TableWitness poly_arith_witness(const PolyArithChiplet& chiplet, const Polys& polys);

// Random inputs, with the outputs and copies that FIPS 203 gives for them in the host's table.
Statement product_statement(const ProductSpec& spec);

// The same for a registered variant: `count` products with one common factor.
Statement product_statement(std::size_t count = 2, bool with_copy = false);

}  // namespace zorvek::test
