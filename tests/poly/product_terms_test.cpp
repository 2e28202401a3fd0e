/*
 * Adds two terms to a list of lowered constraints and checks which source index each factor
 * receives, and that a source already in the list is reused instead of added again.
 */
#include "poly/product_terms.h"

#include <gtest/gtest.h>

#include "support/dense_sources.h"

namespace zorvek {
namespace {

TEST(ProductTerms, AddedTermsShareSourcesByIdentity) {
  test::Random random(1);
  test::RandomSources make(3, random);
  const std::vector<B256> point = random.vector<B256>(3);
  const std::vector<B256> values = random.vector<B256>(8);
  const PolyVariant a = make.b256_column(values);
  const PolyVariant same_values = make.b256_column(values);

  LoweredConstraints lowered(point);
  lowered.sources.emplace_back(a);  // as when two columns of a table are one buffer
  lowered.sources.emplace_back(a);
  lowered.add_term(B256::one(), {same_values, a, a, PolyVariant::EqIndicator{.scale = B256::one(), .point = point}});
  lowered.add_term(B256::one(), {PolyVariant::EqIndicator{.scale = random.b256(), .point = point}, same_values});

  // The two copies of a hold indices 1 and 2, and the first match wins, so both factors become 1.
  // The indicator with scale one over the constraints' own point maps to EQ_SOURCE; the one with a
  // random scale becomes source 4.
  EXPECT_EQ(lowered.terms[0].factors, (std::vector<SourceIndex>{3, 1, 1, EQ_SOURCE}));
  EXPECT_EQ(lowered.terms[1].factors, (std::vector<SourceIndex>{4, 3}));
  EXPECT_EQ(lowered.sources.size(), 5U);
}

}  // namespace
}  // namespace zorvek
