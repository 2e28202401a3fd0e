#include "chiplets/row_kernel.h"
#include "chiplets/sha256/chiplet.h"
#include "chiplets/sha256/constraints.h"

namespace zorvek {

std::unique_ptr<InlineKernel> sha256_chiplet_kernel(const KernelBinding& binding, std::size_t rounds_per_row) {
  return bind_kernel<RowKernel<Sha256Text>>(binding, Sha256Text{Sha256Layout::of(rounds_per_row)});
}

}  // namespace zorvek
