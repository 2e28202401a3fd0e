/*
 * Binds the polynomial-arithmetic constraints to a bit-sliced kernel; the layout without copies
 * serves definitions with them too.
 */
#include "chiplets/bit_sliced.h"
#include "chiplets/poly_arith/chiplet.h"
#include "chiplets/poly_arith/constraints.h"
#include "chiplets/pqc/ntt_params.h"

namespace zorvek {

std::unique_ptr<InlineKernel> poly_arith_chiplet_kernel(const KernelBinding& binding, std::size_t count) {
  return bind_kernel<BitSlicedKernel<PolyArithText, 2>>(binding, PolyArithText(ML_KEM_PARAMS.q, count, false));
}

}  // namespace zorvek
