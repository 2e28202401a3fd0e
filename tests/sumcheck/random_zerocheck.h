// A random table whose constraints hold, with every kind of source and every kind of term that a prover makes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "base/bits.h"
#include "poly/product_terms.h"
#include "support/dense_sources.h"

namespace zorvek::test {

class RandomZerocheck {
 public:
  // No term has more than m factors. There are two constraints of each degree from m - 1 down to 1.
  RandomZerocheck(std::span<const B256> point, std::size_t m, Random& random)
      : lowered(point), random_(random), make_(point.size(), random) {
    for (PolyVariant& kind : make_.one_of_each_kind()) lowered.register_source(std::move(kind));
    const SourceIndex stored = any_source();
    const SourceIndex linear = lowered.add_linear({{any_source(), any_source()}, {random.b256(), B256::one()}});
    for (std::size_t i = 2 * m - 1; i >= 2; --i) add_constraint(i / 2, i % 2 == 0 ? any_source() : linear);

    lowered.terms.push_back({random.b256(), {}});
    lowered.terms.push_back({random.b256(), any_factors(m, linear)});
    for (const std::size_t row : {std::size_t{0}, pow2(point.size()) - 1, random.below(pow2(point.size()))}) {
      const SourceIndex indicator = lowered.register_source(PolyVariant::row_indicator(row, point.size()));
      if (indicator == EQ_SOURCE) continue;  // a table of one row
      lowered.terms.push_back({random.b256(), {indicator}});
      if (m < 2) continue;
      // Source 4 is a word bit.
      for (const SourceIndex factor : {stored, SourceIndex{4}, linear}) {
        lowered.terms.push_back({random.b256(), {factor, indicator}});
      }
    }
  }

  LoweredConstraints lowered;

 private:
  SourceIndex any_source() { return static_cast<SourceIndex>(1 + random_.below(lowered.sources.size() - 1)); }

  std::vector<SourceIndex> any_factors(std::size_t count, SourceIndex first) {
    std::vector<SourceIndex> factors{first};
    while (factors.size() < count) factors.push_back(any_source());
    return factors;
  }

  // Random terms, and a new column that holds their sum.
  void add_constraint(std::size_t degree, SourceIndex first_factor) {
    std::vector<ProductTerm> terms{{B256::one(), any_factors(degree, first_factor)},
                                   {B256::one(), any_factors(1 + random_.below(degree), any_source())},
                                   {B256::one(), {}},
                                   {random_.b256(), any_factors(1, any_source())}};
    std::vector<B256> sums;
    const DenseSources dense(lowered.sources, lowered.num_vars);
    for (const auto& row : dense.rows) {
      sums.push_back(composite_value(terms, row));
    }
    terms.push_back({B256::one(), {lowered.register_source(make_.b256_column(sums))}});

    const B256 weight = random_.b256();
    lowered.constraints.push_back({weight, lowered.terms.size(), lowered.terms.size() + terms.size()});
    for (ProductTerm& term : terms) {
      term.coefficient *= weight;
      term.factors.push_back(EQ_SOURCE);
      lowered.terms.push_back(std::move(term));
    }
  }

  Random& random_;
  RandomSources make_;
};

}  // namespace zorvek::test
