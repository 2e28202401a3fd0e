// The first round of a table without a skip is bit-sliced; every other round runs the text on field elements.

#include "chiplets/bit_sliced.h"
#include "chiplets/sha256/chiplet.h"
#include "chiplets/sha256/constraints.h"

namespace zorvek {

std::unique_ptr<InlineKernel> sha256_chiplet_kernel(const KernelBinding& binding, std::size_t rounds_per_row) {
  return bind_kernel<BitSlicedKernel<Sha256Text, 1>>(binding, Sha256Text{Sha256Layout::of(rounds_per_row)});
}

}  // namespace zorvek
