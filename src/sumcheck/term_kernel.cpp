/*
 * Flattens terms into a list of numbers and evaluates them from it. The constructor gives each
 * distinct source a cell, in order of first use, and `value` reads the list back in exactly the
 * order in which it was written, run by run.
 */
#include "sumcheck/term_kernel.h"

#include <unordered_map>

namespace zorvek {

TermKernel::TermKernel(std::span<const ProductTerm> terms, std::span<const TermRange> runs) {
  std::unordered_map<SourceIndex, std::uint32_t> cell_of;
  for (const TermRange& run : runs) {
    runs_.push_back({.coefficient = terms[run.first].coefficient, .terms = run.end - run.first});
    for (std::size_t t = run.first; t < run.end; ++t) {
      const std::span<const SourceIndex> factors = terms[t].inner_factors();
      // Terms with inner factors (7, 9) and (7) give columns_ = {7, 9} and the code 2, 0, 1, 1, 0.
      code_.push_back(static_cast<std::uint32_t>(factors.size()));
      for (const SourceIndex factor : factors) {
        const auto [entry, is_new] = cell_of.try_emplace(factor, static_cast<std::uint32_t>(columns_.size()));
        if (is_new) columns_.push_back(factor);
        code_.push_back(entry->second);
      }
    }
  }
}

void TermKernel::evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                          KernelScratch& scratch) const {
  evaluate_kernel_rows(pair, first_point, sums, scratch, [this](std::span<const B256> cells) { return value(cells); });
}

B256 TermKernel::value(std::span<const B256> cells) const {
  const std::uint32_t* code = code_.data();
  B256Accumulator total;
  for (const Run& run : runs_) {
    B256 sum = B256::zero();
    B256Accumulator products;
    bool has_products = false;
    for (std::size_t t = 0; t < run.terms; ++t) {
      const std::uint32_t factors = *code++;
      if (factors < 2) {
        // A term without factors is an empty product, so it adds one and reads no cell.
        sum += factors == 0 ? B256::one() : cells[code[0]];
      } else {
        B256 product = cells[code[0]];
        // The last factor is left to the accumulator, so that one reduction serves all products of
        // the run. A term of three factors costs one full multiplication here.
        for (std::uint32_t i = 1; i + 1 < factors; ++i) product *= cells[code[i]];
        products.add_product(product, cells[code[factors - 1]]);
        has_products = true;
      }
      code += factors;
    }
    if (has_products) sum += products.reduce();
    total.add_product(run.coefficient, sum);
  }
  return total.reduce();
}

}  // namespace zorvek
