// Columns weighed at a claim point. The rows are cut into blocks of K, so that eqw(j K + k) = high[j] low[k]: a block
// is weighed with `low` alone, and pays one product for `high`. The next-row value uses the same weights on the cells
// one row further on.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/error.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "poly/column_trace.h"
#include "poly/poly_variant.h"
#include "skip/skip_weights.h"

namespace zorvek {

// A value that was not asked for is zero.
struct ValuePair {
  B256 current{};
  B256 next{};

  ValuePair& operator+=(const ValuePair& other) {
    current += other.current;
    next += other.next;
    return *this;
  }
  template <class Scalar>
  [[nodiscard]] ValuePair times(const Scalar& scalar) const {
    return {scalar * current, scalar * next};
  }
};

// The value pairs of the bits of a column's cells, as they lie in memory. Any GF(2)-linear function of a cell follows
// from them: its value in B128, or a tower coordinate.
class BitPlaneSums {
 public:
  BitPlaneSums(ColumnType type, std::vector<ValuePair> planes) : type_(type), planes_(std::move(planes)) {}

  // Only for cells of B8 to B64.
  [[nodiscard]] ValuePair whole() const;
  [[nodiscard]] ValuePair tower_bit(std::size_t position) const;

 private:
  ColumnType type_;
  std::vector<ValuePair> planes_;
};

// Every operation runs in parallel, on a column as tall as the point's table.
class ClaimPointWeights {
 public:
  static Result<ClaimPointWeights> create(const SkipPointWeights& point);

  [[nodiscard]] std::size_t rows() const { return weights_.low.size() * weights_.high.size(); }

  // For any source; the next row needs one that has a next-row image.
  [[nodiscard]] ValuePair source_pair(const PolyVariant& source, bool next_row) const;

  // For a stored column of B8 to B128. A cell costs one addition for each of its bytes, and no product.
  [[nodiscard]] BitPlaneSums bit_plane_sums(const ColumnBuffer& words, bool next_row) const;

  // For one source of a committed polynomial, always with the next row.
  [[nodiscard]] ValuePair committed_pair(const ColumnSourceSet& set, std::size_t source, bool current_row) const;
  [[nodiscard]] BitPlaneSums committed_bit_plane_sums(const ColumnSourceSet& set, std::size_t source) const;

 private:
  explicit ClaimPointWeights(SplitEqWeights weights) : weights_(std::move(weights)) {}

  SplitEqWeights weights_;
};

}  // namespace zorvek
