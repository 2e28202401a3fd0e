/*
 * Collects the sources and product terms of a table's constraints and evaluates them from one
 * value per source. Terms and linear sources refer to sources by index, so the functions here only
 * append to the list. `add_term` registers its factors through `register_source`, which reuses the
 * index of an identical polynomial, whereas `add_linear` always appends. Evaluation expects
 * `values` to be ordered like `sources`.
 */
#include "poly/product_terms.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/check.h"

namespace zorvek {
namespace {

SourceIndex append_source(std::vector<LoweredSource>& sources, LoweredSource source) {
  ZORVEK_CHECK(sources.size() < std::numeric_limits<SourceIndex>::max(), "a table has too many sources");
  sources.push_back(std::move(source));
  return static_cast<SourceIndex>(sources.size() - 1);
}

}  // namespace

std::optional<SourceIndex> LeafIndex::find(std::size_t column, bool next_row) const {
  // Each column owns two adjacent slots, current row then next row: column 3 read at the next row
  // is slot 7.
  if (column >= sources_.size() / 2) return std::nullopt;
  return sources_[2 * column + (next_row ? 1 : 0)];
}

void LeafIndex::insert(std::size_t column, bool next_row, SourceIndex source) {
  if (column >= sources_.size() / 2) sources_.resize(2 * column + 2);
  sources_[2 * column + (next_row ? 1 : 0)] = source;
}

LoweredConstraints::LoweredConstraints(std::span<const B256> point)
    : num_vars(point.size()), eq_point(point.begin(), point.end()) {
  sources.emplace_back(PolyVariant(PolyVariant::EqIndicator{.scale = B256::one(), .point = eq_point}));
}

SourceIndex LoweredConstraints::register_source(PolyVariant source) {
  const auto find = [this](const PolyVariant& wanted) -> std::optional<SourceIndex> {
    const auto [first, last] = sources_by_hash_.equal_range(wanted.identity_hash());
    for (auto entry = first; entry != last; ++entry) {
      // A shared hash only nominates a candidate; the comparison decides.
      if (std::get<PolyVariant>(sources[entry->second]) == wanted) return entry->second;
    }
    return std::nullopt;
  };
  // Two columns of a table may be one polynomial; the earlier source stands for both.
  for (; hashed_sources_ < sources.size(); ++hashed_sources_) {
    const auto* poly = std::get_if<PolyVariant>(&sources[hashed_sources_]);
    // Sources are hashed lazily, so this catches up on those appended since the last call. Linear
    // sources are passed over but still counted, which keeps the counter equal to the index in
    // `sources`. A duplicate is not entered, so lookups return the earlier index.
    if (poly != nullptr && !find(*poly)) {
      sources_by_hash_.emplace(poly->identity_hash(), static_cast<SourceIndex>(hashed_sources_));
    }
  }
  if (const auto known = find(source)) return *known;
  return append_source(sources, std::move(source));
}

SourceIndex LoweredConstraints::add_linear(LinearSource source) {
  // Indices must refer to sources already present, so one pass in list order can evaluate them
  // all.
  ZORVEK_CHECK(source.indices.size() == source.coefficients.size() &&
                   std::ranges::all_of(source.indices, [this](SourceIndex index) { return index < sources.size(); }),
               "a linear source needs one coefficient for each of its earlier sources");
  return append_source(sources, std::move(source));
}

void LoweredConstraints::add_term(const B256& coefficient, std::vector<PolyVariant> factors) {
  ProductTerm term{.coefficient = coefficient, .factors = {}};
  for (PolyVariant& factor : factors) term.factors.push_back(register_source(std::move(factor)));
  terms.push_back(std::move(term));
}

std::size_t LoweredConstraints::degree() const {
  std::size_t largest = 0;
  // Repeated factors count each time: factors 2, 2, 5 have degree 3. Without terms the degree is
  // 0.
  for (const ProductTerm& term : terms) largest = std::max(largest, term.factors.size());
  return largest;
}

B256 composite_value(std::span<const ProductTerm> terms, std::span<const B256> values) {
  B256 sum = B256::zero();
  for (const ProductTerm& term : terms) {
    // A term without factors contributes its coefficient alone.
    B256 product = term.coefficient;
    for (const SourceIndex factor : term.factors) product *= values[factor];
    sum += product;
  }
  return sum;
}

B256 linear_value(const LinearSource& source, std::span<const B256> values) {
  B256 sum = B256::zero();
  for (std::size_t k = 0; k < source.indices.size(); ++k) {
    const B256& value = values[source.indices[k]];
    // A coefficient of one saves the product.
    sum += source.coefficients[k].is_one() ? value : source.coefficients[k] * value;
  }
  return sum;
}

}  // namespace zorvek
