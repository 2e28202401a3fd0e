// The NTT chiplet: transforms, coefficient-wise sums of products, and sums, of polynomials with 256 coefficients modulo
// q. It meets other tables only on the coefficient bus.
//
// A fingerprint covers no fixed column, so a kernel serves every schedule with its number of registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "chiplets/ntt/layout.h"
#include "chiplets/pqc/wiring.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

struct NttChiplet {
  ChipletDef definition;
  NttLayout layout;
  std::uint64_t num_rows;  // the least power of two that holds the schedule

  static Result<NttChiplet> create(const WiringSchedule& schedule);

  // The polynomials 1 .. c times polynomial c + 1, as c + 2 .. 2c + 1; for c = 0, the empty schedule.
  static Result<NttChiplet> create(const NttParams& params, std::size_t product_count);
};

// The registry's builders, with `ML_KEM_PARAMS`.
Result<ChipletDef> ntt_chiplet_definition(std::size_t product_count);
std::unique_ptr<InlineKernel> ntt_chiplet_kernel(const KernelBinding& binding, std::size_t product_count);

}  // namespace zorvek
