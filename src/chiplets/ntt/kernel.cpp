/*
 * Binds the NTT constraints to a bit-sliced kernel, with one register for each product, as in the
 * definition.
 */
#include "chiplets/bit_sliced.h"
#include "chiplets/ntt/chiplet.h"
#include "chiplets/ntt/constraints.h"

namespace zorvek {

std::unique_ptr<InlineKernel> ntt_chiplet_kernel(const KernelBinding& binding, std::size_t product_count) {
  return bind_kernel<BitSlicedKernel<NttText, 2>>(binding, NttText(ML_KEM_PARAMS.q, product_count));
}

}  // namespace zorvek
