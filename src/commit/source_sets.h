// The column sources of every pooled polynomial. A set opens with the pool's extra noise slots, whose nonces count down
// from 2^64 - 1; the table's own random columns follow, with nonces that count up from 0.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/secret.h"
#include "commit/fold_pool.h"
#include "encoding/column_source.h"
#include "field/b128.h"
#include "poly/column_trace.h"

namespace zorvek {

// One set for each run of the pool. The traces and seeds are in table order; the sets borrow the traces' cells.
Result<std::vector<ColumnSourceSet>> split_trace_pieces(const FoldPool& pool,
                                                        std::span<const ColumnTrace* const> traces,
                                                        std::span<const Seed> table_seeds);

// One set for each helper polynomial, then one for each mask. helper_planes[t] is the plane columns of table t, one
// after the other, and is empty for a table without buses; the sets borrow these cells.
Result<std::vector<ColumnSourceSet>> table_source_sets(const FoldPool& pool,
                                                       std::span<const std::span<const B128>> helper_planes,
                                                       std::span<const Seed> helper_seeds,
                                                       const std::optional<Seed>& mask_seed);

// The guard of every set above: its first `required` sources, the noise, are generated and have distinct nonces.
Result<void> check_mask_prefix(std::span<const ColumnSource> sources, std::size_t required);

}  // namespace zorvek
