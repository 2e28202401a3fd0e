// The security of each Fiat-Shamir phase. A phase that at most c of the 2^256 challenges can break has 256 - log2(c)
// bits. In the Johnson regime a commitment binds only a list of polynomials, and every count is multiplied by its size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/error.h"
#include "commit/fold_pool.h"
#include "program/config.h"
#include "program/program.h"
#include "program/table_shape.h"

namespace zorvek {

struct PhasePlan {
  std::optional<std::uint64_t> skip_round_bits;  // when some table has a univariate skip
  std::optional<std::uint64_t> outer_bits;       // with zero knowledge
  std::uint64_t bus_draw_bits = 0;
  std::uint64_t zerocheck_draw_bits = 0;
  std::uint64_t sumcheck_round_bits = 0;
  std::uint64_t eval_batch_draw_bits = 0;
  std::uint64_t eval_sumcheck_round_bits = 0;
};

// Refuses the first phase that falls short of `min_security_bits`. The shapes are in table order.
Result<PhasePlan> plan_phases(const ProverConfig& config, const FoldPool& pool, const Program& program,
                              std::span<const TableShape> shapes);

}  // namespace zorvek
