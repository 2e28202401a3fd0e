// The choice of the pooled polynomials. Every polynomial is padded to a power of two, so a table whose column count is
// just above one wastes nearly half of its codeword. The layout may therefore cut the largest tables into a main run,
// one or two variables smaller, and further runs that are one fold round smaller still.
#pragma once

#include <span>
#include <vector>

#include "base/error.h"
#include "commit/fold_plan.h"
#include "commit/fold_pool.h"
#include "program/config.h"

namespace zorvek {

// The polynomials in pool order, without the masks.
struct PoolLayout {
  std::vector<PoolRun> runs;               // of the trace polynomials, which come first
  std::vector<std::size_t> helper_tables;  // the table of each helper polynomial
  std::vector<PolynomialShape> shapes;
  std::vector<std::size_t> extra_noise_blocks;
};

// The smallest of at most three layouts. Reads only the tables' `expansion` and `num_vars`, and checks no security.
Result<PoolLayout> choose_pool_layout(std::span<const PoolTable> tables, const ProverConfig& config);

}  // namespace zorvek
