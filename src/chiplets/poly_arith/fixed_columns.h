// A `ProductSpec`, written into the fixed columns of the polynomial-arithmetic chiplet from row 0 on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chiplets/poly_arith/layout.h"
#include "chiplets/poly_arith/product_spec.h"
#include "program/fixed_column.h"

namespace zorvek {

// The polynomials have one pair of coefficients for each of `gammas`.
std::vector<FixedColumn> poly_arith_fixed_columns(const ProductSpec& spec, const PolyArithLayout& layout,
                                                  std::span<const std::uint32_t> gammas);

}  // namespace zorvek
