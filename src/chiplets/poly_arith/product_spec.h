// What a polynomial-arithmetic chiplet computes. For polynomials in the transform domain, with the product of FIPS 203
// (algorithm 11),
//
//   outputs[o] = seeds[o] + sum_t m[o][t] * terms[t],      copies[t] = terms[t].
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/error.h"
#include "chiplets/pqc/coef_bus.h"

namespace zorvek {

struct ProductSpec {
  std::vector<PolyLabels> m{};
  PolyLabels terms{};
  PolyLabels outputs{};
  std::optional<PolyLabels> seeds{};   // without them the sums start from zero
  std::optional<PolyLabels> copies{};  // a label can be consumed only once: these let another table read the terms too

  [[nodiscard]] PolyLabels input_labels() const;
  [[nodiscard]] PolyLabels produced_labels() const;
};

// The polynomials 1 .. count, each times polynomial count + 1. The outputs and then the copy take the next labels.
Result<ProductSpec> common_term_product(std::size_t count, bool with_copy);

// There is an output and a term, the lengths of the lists agree, and no label occurs twice.
Result<void> check_product_spec(const ProductSpec& spec);

}  // namespace zorvek
