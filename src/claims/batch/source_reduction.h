// From rows to sources. Once a group's row variables are bound to r, its claim is sum_key a_key(r) b_key(r), that is
//
//   sum over its masters and their sources s of  T(s) source_s(r),   T(s) = sum_key a_key(r) selector_key(s),
//
// and the sumcheck goes on over s with one pair (T, source values) for each master.
//
// The fold opening needs each polynomial with its lowest `fold_vars` variables left free. So the sources are read once
// with their G = min(row variables, fold_vars) lowest row bits free: these 2^G values a source are the partial rows.
#pragma once

#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "claims/batch/batch_tables.h"
#include "field/b256.h"

namespace zorvek {

// Replaces the group's pairs, each down to one entry, by those of its masters. `point` ends with the row challenges.
Result<void> reduce_to_sources(MasterGroup& group, std::span<const B256> point, CancelFlag cancel);

// The master's polynomial at (the bits of k, the rest of the complete point), for k below 2^fold_vars.
std::vector<B256> master_fold_vector(const MasterGroup& group, const EvalMaster& master, std::span<const B256> point);

}  // namespace zorvek
