// The codeword of a column-source set. The set's words are the coefficients of a polynomial in the novel basis, and
// word k of the codeword is its value at omega(k). Lane is the set's lane: B32, B64 or B128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "encoding/column_source.h"

namespace zorvek {

// Words coset 2^P .. (coset + 1) 2^P - 1, for a set of 2^P words.
template <class Lane>
Result<void> encode_coset_block(const ColumnSourceSet& set, std::uint64_t coset, std::span<Lane> out,
                                CancelFlag cancel);

// Words b 2^log_block .. (b + 1) 2^log_block - 1 for each b of `blocks`, one block after the other. The blocks are
// ascending and distinct, and no longer than the set. Only the butterflies that lead to them are computed: for q blocks
// in a coset, about log2(q) + 1 layers' worth.
template <class Lane>
Result<void> encode_source_blocks(const ColumnSourceSet& set, std::size_t log_block,
                                  std::span<const std::uint64_t> blocks, std::span<Lane> out, CancelFlag cancel);

}  // namespace zorvek
