// Random polynomial sources of every kind, and the plain definition of what a sumcheck does with them: every source
// as a dense table of values, folded by the textbook formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "field/b256.h"
#include "poly/product_terms.h"
#include "support/random.h"

namespace zorvek::test {

// Makes sources of 2^num_vars rows, and owns their cells.
class RandomSources {
 public:
  RandomSources(std::size_t num_vars, Random& random) : num_vars_(num_vars), random_(random) {}

  // Random bytes at an odd address.
  ColumnBuffer cells(ColumnType type);
  PolyVariant b256_column(std::vector<B256> values);

  // Every kind at every storage width, at the row and at the next where it can be read there.
  std::vector<PolyVariant> one_of_each_kind();

 private:
  std::size_t num_vars_;
  Random& random_;
  std::deque<std::vector<std::uint8_t>> bytes_;
  std::deque<std::vector<std::uint64_t>> indices_;
  std::deque<std::vector<B256>> values_;
};

struct DenseSources {
  DenseSources(std::span<const LoweredSource> sources, std::size_t num_vars);

  [[nodiscard]] std::size_t row_count() const { return rows.size(); }

  // sum_i weights[i] * rows[block * |weights| + i].
  [[nodiscard]] std::vector<B256> folded_row(std::span<const B256> weights, std::size_t block) const;
  void fold(std::span<const B256> weights);

  // The sum of the terms over all rows, after a fold with these weights.
  [[nodiscard]] B256 folded_sum(std::span<const ProductTerm> terms, std::span<const B256> weights) const;

  std::vector<std::vector<B256>> rows;  // rows[row][source]
};

}  // namespace zorvek::test
