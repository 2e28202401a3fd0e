/*
 * Binds the constraint text to a row kernel, the same text that the definition compiles.
 */
#include "chiplets/modexp/chiplet.h"
#include "chiplets/modexp/constraints.h"
#include "chiplets/row_kernel.h"

namespace zorvek {

std::unique_ptr<InlineKernel> modexp_chiplet_kernel(const KernelBinding& binding) {
  return bind_kernel<RowKernel<ModexpText>>(binding, ModexpText{});
}

}  // namespace zorvek
