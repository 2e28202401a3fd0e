// The values of a table's columns at the point where its zerocheck ends. With the row weights eqw of that point, a
// column f has the value sum_x eqw(x) f(x), and at the next row sum_x eqw(x) f(x + 1), the last row wrapping to row 0.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "commit/fold_pool.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "poly/poly_variant.h"
#include "skip/skip_weights.h"

namespace zorvek {

// The table's unmasked claimed values, in the order of "claimed_val": one for each slot of its expansion table (virtual
// columns, mask, 128 mask bits, helper planes, helper mask), then those of the next-row slots, in slot order.
//
//   sources        one set for each polynomial of the pool: the trace pieces, then `LogupCommitment::sources`
//   unit_columns   the virtual columns as the witness has them, without the fixed shapes written in
//   helper_values  the unmasked values of the helper planes at the point, which the zerocheck has already found
Result<SecretVector<B256>> claim_values(const PoolTable& table, std::span<const ColumnSourceSet> sources,
                                        std::span<const PolyVariant> unit_columns, std::span<const B256> helper_values,
                                        const SkipPointWeights& point, CancelFlag cancel);

}  // namespace zorvek
