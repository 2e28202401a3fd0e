/*
 * Lays a product out as one region of rows, ordered by coefficient pair, then term, then output.
 * Values that depend on the pair alone are written as constant runs, those that depend on term and
 * output as a pattern repeated for each pair. The segments are then turned into columns in the
 * order of `pinned_columns`.
 */
#include "chiplets/poly_arith/fixed_columns.h"

#include <utility>

#include "chiplets/pqc/fixed_segments.h"

namespace zorvek {
namespace {

// The selectors of each output are listed in turn, `out_sel` before `acc_sel`, though the layout
// keeps them in two separate runs.
std::vector<std::size_t> pinned_columns(const PolyArithLayout& layout) {
  std::vector<std::size_t> columns{layout.gamma};
  for (std::size_t c = layout.m_label; c <= layout.transition; ++c) columns.push_back(c);
  for (std::size_t o = 0; o < layout.output_count(); ++o) {
    columns.insert(columns.end(), {layout.out_sel.at(o), layout.acc_sel.at(o)});
  }
  if (layout.has_copies) columns.insert(columns.end(), {layout.copy_label, layout.copy_sel});
  return columns;
}

}  // namespace

std::vector<FixedColumn> poly_arith_fixed_columns(const ProductSpec& spec, const PolyArithLayout& layout,
                                                  std::span<const std::uint32_t> gammas) {
  const std::size_t terms = spec.terms.size();
  const std::size_t outputs = spec.outputs.size();
  // With 3 terms and 2 outputs the stride is 6, so (k, t, o) = (2, 1, 0) is row 12 + 2 + 0 = 14.
  const PatternRegion region{.origin = 0, .repeats = gammas.size(), .blocks = terms, .period = outputs};
  FixedSegments segments;
  const auto pattern = [&](std::size_t column, const FixedColumnFn& value_at) {
    segments.push_pattern_segment(column, region, value_at);
  };

  for (std::size_t k = 0; k < gammas.size(); ++k) {
    segments.push_constant_run(layout.gamma, k * region.stride(), region.stride(), gammas[k]);
    segments.push_constant_run(layout.pos_even, k * region.stride(), region.stride(), 2 * k);
    segments.push_constant_run(layout.pos_odd, k * region.stride(), region.stride(), 2 * k + 1);
  }
  segments.push_constant_run(layout.active, 0, region.rows(), 1);
  // The last active row has no active successor, so its registers are not carried on.
  segments.push_constant_run(layout.transition, 0, region.rows() - 1, 1);
  pattern(layout.m_label, [&](std::size_t t, std::size_t o) { return spec.m[o][t]; });
  pattern(layout.term_label, [&](std::size_t t, std::size_t) { return spec.terms[t]; });
  pattern(layout.output_label, [&](std::size_t, std::size_t o) { return spec.outputs[o]; });
  pattern(layout.first_output, [](std::size_t, std::size_t o) { return o == 0; });
  pattern(layout.last_term, [&](std::size_t t, std::size_t) { return t + 1 == terms; });
  pattern(layout.not_last_output, [&](std::size_t, std::size_t o) { return o + 1 < outputs; });
  for (std::size_t j = 0; j < outputs; ++j) {
    pattern(layout.out_sel.at(j), [&](std::size_t, std::size_t o) { return o == j; });
    // At t = 0 no register is selected, which keeps the sum of the previous pair out of the new
    // one.
    pattern(layout.acc_sel.at(j), [&](std::size_t t, std::size_t o) { return o == j && t > 0; });
  }
  // Without seeds `first_term` is not written, even at t = 0: the accumulator constraint then
  // forces the input to zero. With seeds it frees the input at t = 0, to be taken from the bus.
  if (spec.seeds) {
    pattern(layout.seed_label, [&](std::size_t, std::size_t o) { return (*spec.seeds)[o]; });
    pattern(layout.first_term, [](std::size_t t, std::size_t) { return t == 0; });
  }
  if (spec.copies) {
    pattern(layout.copy_label, [&](std::size_t t, std::size_t o) { return o == 0 ? (*spec.copies)[t] : PolyLabel{0}; });
    // Like the term itself, its copy is put on the bus once for each pair, not once for each
    // output.
    pattern(layout.copy_sel, [](std::size_t, std::size_t o) { return o == 0; });
  }
  return std::move(segments).fixed_columns(pinned_columns(layout));
}

}  // namespace zorvek
