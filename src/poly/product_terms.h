// A table's batched polynomial, as a sum of product terms over a list of multilinear sources f_0, f_1, ...:
//
//   F(x) = sum over the terms of  coefficient * prod_{s in factors} f_s(x).
//
// Source 0 is eq(r, x), the equality indicator of the zerocheck point. A term whose last factor is that source belongs
// to a constraint, which vanishes on every row of a valid witness; the other ("plain") terms carry claims about sums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "field/b256.h"
#include "poly/poly_variant.h"

namespace zorvek {

// A position in a table's list of sources.
using SourceIndex = std::uint32_t;

// The equality indicator of the zerocheck point is always the first source.
inline constexpr SourceIndex EQ_SOURCE = 0;

// sum_k coefficients[k] * f_{indices[k]}. Every index is below the source's own.
struct LinearSource {
  std::vector<SourceIndex> indices;
  std::vector<B256> coefficients;
};

using LoweredSource = std::variant<PolyVariant, LinearSource>;

// A factor may repeat, and a term without factors is its coefficient.
struct ProductTerm {
  B256 coefficient;
  std::vector<SourceIndex> factors;

  [[nodiscard]] bool is_eq_weighted() const { return !factors.empty() && factors.back() == EQ_SOURCE; }

  // The factors without the closing equality indicator, if there is one.
  [[nodiscard]] std::span<const SourceIndex> inner_factors() const {
    return std::span(factors).first(factors.size() - (is_eq_weighted() ? 1 : 0));
  }
};

// The terms [first_term, end_term) of one constraint. Their coefficients already contain `weight`.
struct ConstraintRange {
  B256 weight;
  std::size_t first_term = 0;
  std::size_t end_term = 0;
};

// The source of each cell (virtual column, at this row or the next) that the constraints read.
class LeafIndex {
 public:
  [[nodiscard]] std::optional<SourceIndex> find(std::size_t column, bool next_row) const;
  void insert(std::size_t column, bool next_row, SourceIndex source);

 private:
  std::vector<std::optional<SourceIndex>> sources_;  // at 2 * column + next_row
};

class LoweredConstraints {
 public:
  // No terms, and the one source eq(point, x). The table has one variable for each coordinate.
  explicit LoweredConstraints(std::span<const B256> point);

  // The index of the first source that names the same polynomial; the source is appended if there is none.
  SourceIndex register_source(PolyVariant source);

  // Appends a linear combination of existing sources; these are never shared.
  SourceIndex add_linear(LinearSource source);

  // Registers the factors in order and appends their term.
  void add_term(const B256& coefficient, std::vector<PolyVariant> factors);

  // The largest number of factors of a term, the equality indicator included.
  [[nodiscard]] std::size_t degree() const;

  std::size_t num_vars = 0;
  std::vector<B256> eq_point;  // r, the point of `EQ_SOURCE`, whose scale is one
  std::vector<LoweredSource> sources;
  std::vector<ProductTerm> terms;            // those of the constraints first, all eq-weighted; then the added ones
  std::vector<ConstraintRange> constraints;  // one for each root of the constraint tree, in order
  LeafIndex leaf_index;

 private:
  // The first `hashed_sources_` sources by the hash of their identity. `register_source` brings it up to date.
  std::unordered_multimap<std::size_t, SourceIndex> sources_by_hash_;
  std::size_t hashed_sources_ = 0;
};

// The sum of the terms when source s has the value values[s].
B256 composite_value(std::span<const ProductTerm> terms, std::span<const B256> values);

// The linear source's value when source s has the value values[s].
B256 linear_value(const LinearSource& source, std::span<const B256> values);

}  // namespace zorvek
