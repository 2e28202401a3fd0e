// The kernel of the terms that no chiplet serves. It evaluates them as they stand, but for one saving: neighbours with
// the same coefficient, as most terms of one constraint are, form a run that is summed first and scaled once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "field/b256.h"
#include "poly/product_terms.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

// Its value on a pair is the sum of its terms, each without the closing equality indicator.
class TermKernel final : public InlineKernel {
 public:
  // Each run is a non-empty range of `terms` with one coefficient.
  TermKernel(std::span<const ProductTerm> terms, std::span<const TermRange> runs);

  void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                KernelScratch& scratch) const override;
  // Its terms need not be neighbours, so it has no range of its own.
  [[nodiscard]] TermRange range() const override { return {}; }
  [[nodiscard]] std::span<const SourceIndex> columns() const override { return columns_; }

 private:
  struct Run {
    B256 coefficient;
    std::size_t terms;
  };

  [[nodiscard]] B256 value(std::span<const B256> cells) const;

  std::vector<SourceIndex> columns_;
  std::vector<Run> runs_;
  std::vector<std::uint32_t> code_;  // term after term: the number of factors, then the cell of each
};

}  // namespace zorvek
