/*
 * Builds and checks the description of a product, and gathers the labels it takes in and gives
 * out.
 */
#include "chiplets/poly_arith/product_spec.h"

#include <string_view>

namespace zorvek {
namespace {

Failure refuse(std::string_view message) { return protocol_error("poly_arith_chiplet", message); }

}  // namespace

PolyLabels ProductSpec::input_labels() const {
  return joined_labels({joined_labels(m), terms, seeds.value_or(PolyLabels{})});
}

PolyLabels ProductSpec::produced_labels() const { return joined_labels({outputs, copies.value_or(PolyLabels{})}); }

// With a count of 2 and a copy, `m` is {1}, {2}, the term is 3, the outputs are 4 and 5, and the
// copy is 6. Nothing is checked here; `PolyArithChiplet::create` does that.
Result<ProductSpec> common_term_product(std::size_t count, bool with_copy) {
  LabelCounter labels;
  ProductSpec spec;
  spec.m = single_term_rows(ZORVEK_TRY(labels.take(count)));
  spec.terms = ZORVEK_TRY(labels.take(1));
  spec.outputs = ZORVEK_TRY(labels.take(count));
  if (with_copy) spec.copies = ZORVEK_TRY(labels.take(1));
  return spec;
}

Result<void> check_product_spec(const ProductSpec& spec) {
  const std::size_t outputs = spec.outputs.size();
  const std::size_t terms = spec.terms.size();
  if (outputs == 0 || terms == 0) return refuse("product needs at least one output and one term");
  if (!is_label_matrix(spec.m, outputs, terms) || (spec.seeds && spec.seeds->size() != outputs)) {
    return refuse("product needs m[output][term] and one seed per output");
  }
  if (spec.copies && spec.copies->size() != terms) return refuse("product copies each of its terms once");
  // Looks at inputs and results together, so a square, with one label both in `m` and among the
  // terms, is refused, as is an output that reuses an input's label.
  if (has_repeated_label({spec.input_labels(), spec.produced_labels()})) {
    return refuse("product uses a polynomial label twice");
  }
  return {};
}

}  // namespace zorvek
