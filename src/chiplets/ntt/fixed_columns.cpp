/*
 * Turns the steps of a schedule into segments of fixed columns. `write` visits the steps in order
 * and keeps in `row_` the first row of the current one. A transform or an addition gets a row
 * program, which equal neighbours share, and labels of its own; a multiply-accumulate step writes
 * all its columns itself. Whatever writes the last columns of a step also moves `row_` past it, so
 * the order of the calls matters.
 */
#include "chiplets/ntt/fixed_columns.h"

#include <span>
#include <utility>

#include "base/overloaded.h"
#include "chiplets/pqc/transform_rows.h"

namespace zorvek {
namespace {

// Compares what shapes the row program and ignores the labels, which each step writes for itself.
// For an addend only its presence counts. A multiply-accumulate step shares with nothing, not even
// itself.
bool share_row_program(const WiringStep& first, const WiringStep& second) {
  const auto* x = std::get_if<TransformStep>(&first);
  const auto* y = std::get_if<TransformStep>(&second);
  if (x != nullptr && y != nullptr) {
    return x->addend.has_value() == y->addend.has_value() && x->inverse == y->inverse && x->subtract == y->subtract;
  }
  return std::holds_alternative<AddStep>(first) && std::holds_alternative<AddStep>(second);
}

class ScheduleWriter {
 public:
  ScheduleWriter(const WiringSchedule& schedule, const NttLayout& layout) : schedule_(schedule), layout_(layout) {}

  std::vector<FixedColumn> write() && {
    const std::vector<WiringStep>& steps = schedule_.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // Neighbours with one row program share its segments, which the first of them writes.
      std::size_t repeats = 0;
      // The first of a run counts the whole run, itself included; the others keep 0, as their rows
      // are covered already. Three additions in a row give 3, 0, 0.
      if (i == 0 || !share_row_program(steps[i - 1], steps[i])) {
        while (i + repeats < steps.size() && share_row_program(steps[i], steps[i + repeats])) ++repeats;
      }
      const Overloaded write_step{
          [&](const TransformStep& step) {
            // The program must come before the labels: both start at `row_`, and writing the
            // labels advances it.
            write_program(transform_rows(schedule_.params, step), repeats);
            write_transform_labels(step, schedule_.composite[i]);
          },
          [&](const MacSpec& step) { write_mac(step); },
          [&](const AddStep& step) {
            write_program(addition_rows(), repeats);
            write_labels(POLY_COEFFICIENTS, step.a, step.b, step.out);
          },
      };
      std::visit(write_step, steps[i]);
    }
    return std::move(segments_).fixed_columns(ntt_pinned_columns(layout_));
  }

 private:
  void write_program(std::span<const TransformRow> rows, std::size_t repeats) {
    const PatternRegion region{.origin = row_, .repeats = repeats, .blocks = 1, .period = rows.size()};
    const auto write_field = [&](std::size_t column, auto field) {
      segments_.push_pattern_segment(column, region, [&](std::size_t, std::size_t i) { return rows[i].*field; });
    };
    write_field(layout_.twiddle, &TransformRow::twiddle);
    write_field(layout_.pos_a, &TransformRow::pos_a);
    write_field(layout_.pos_b, &TransformRow::pos_b);
    write_field(layout_.inverse, &TransformRow::inverse);
    write_field(layout_.scale_zero, &TransformRow::scale_zero);
    write_field(layout_.subtract, &TransformRow::subtract);
    write_field(layout_.emit_a, &TransformRow::emit_a);
    write_field(layout_.emit_b, &TransformRow::emit_b);
    write_field(layout_.emit_out, &TransformRow::emit_out);
    write_field(layout_.emit_out2, &TransformRow::emit_out2);
  }

  // Moves past these rows.
  void write_labels(std::size_t rows, PolyLabel a, PolyLabel b, PolyLabel out) {
    segments_.push_constant_run(layout_.poly_a, row_, rows, a);
    segments_.push_constant_run(layout_.poly_b, row_, rows, b);
    segments_.push_constant_run(layout_.poly_out, row_, rows, out);
    row_ += rows;
  }

  // With 7 layers, a forward step needs 6 composite labels: wire 0 is the input and wire 7 the
  // output. An inverse step needs 7, because its last layer writes wire 7, a composite, which the
  // scaling rows then read as b to produce the output. Without an addend, `poly_a` gets label 0
  // there.
  void write_transform_labels(const TransformStep& step, const PolyLabels& composite) {
    // Layer l reads wire l and writes wire l + 1; the scaling rows count as one more layer.
    const PolyLabels wires = joined_labels({{step.input}, composite, {step.output}});
    const std::size_t layers = schedule_.params.layers;
    for (std::size_t l = 0; l < layers; ++l) write_labels(POLY_PAIRS, wires[l], wires[l], wires.at(l + 1));
    if (step.inverse) write_labels(POLY_COEFFICIENTS, step.addend.value_or(0), wires[layers], step.output);
  }

  // Row (k, t, r) of the step, r running fastest, takes coefficient k of term t into output r.
  void write_mac(const MacSpec& step) {
    const std::size_t terms = step.b.size();
    const std::size_t outputs = step.outputs.size();
    // With 3 terms and 2 outputs, each coefficient takes 6 rows, so (k, t, r) = (1, 2, 1) is row 6
    // + 4 + 1 = 11 of the step.
    const PatternRegion region{.origin = row_, .repeats = POLY_COEFFICIENTS, .blocks = terms, .period = outputs};
    const auto pattern = [&](std::size_t column, const FixedColumnFn& value_at) {
      segments_.push_pattern_segment(column, region, value_at);
    };

    for (std::size_t k = 0; k < POLY_COEFFICIENTS; ++k) {
      segments_.push_constant_run(layout_.pos_a, row_ + k * region.stride(), region.stride(), k);
      segments_.push_constant_run(layout_.pos_b, row_ + k * region.stride(), region.stride(), k);
    }
    pattern(layout_.poly_a, [&](std::size_t t, std::size_t r) { return step.a[r][t]; });
    pattern(layout_.poly_b, [&](std::size_t t, std::size_t) { return step.b[t]; });
    pattern(layout_.poly_out, [&](std::size_t, std::size_t r) { return step.outputs[r]; });
    // Only the lowest bit of a sign counts: an odd sign subtracts the term.
    pattern(layout_.subtract, [&](std::size_t t, std::size_t) { return step.signs[t] & 1U; });
    // Coefficient b is met on the bus once for each k and t, at r = 0; `copy_b` then forces the
    // rows of the other outputs to hold the same value.
    pattern(layout_.emit_b, [](std::size_t, std::size_t r) { return r == 0; });
    // Until the last term the sum is partial, so it stays in the register and off the bus.
    pattern(layout_.emit_out, [&](std::size_t t, std::size_t) { return t + 1 == terms; });
    pattern(layout_.copy_b, [&](std::size_t, std::size_t r) { return r + 1 < outputs; });
    segments_.push_constant_run(layout_.mac, row_, region.rows(), 1);
    segments_.push_constant_run(layout_.emit_a, row_, region.rows(), 1);
    // The last row is left out, so that the register rule does not tie this step to the row after
    // it.
    segments_.push_constant_run(layout_.reg_enable, row_, region.rows() - 1, 1);
    for (std::size_t j = 0; j < outputs; ++j) {
      pattern(layout_.reg_write.at(j), [&](std::size_t, std::size_t r) { return r == j; });
      // No register is read at t = 0. The constraint on `coef_a_bits` then makes the accumulator
      // zero, and each coefficient k starts a new sum whatever the registers still hold.
      pattern(layout_.reg_read.at(j), [&](std::size_t t, std::size_t r) { return r == j && t > 0; });
    }
    row_ += region.rows();
  }

  const WiringSchedule& schedule_;
  const NttLayout& layout_;
  FixedSegments segments_;
  std::uint64_t row_ = 0;
};

}  // namespace

// `twiddle` is named apart because the registers, which are not fixed, lie between it and
// `poly_a`. From there on all columns are fixed, up to the end of `reg_read`: with 3 registers, 1
// + 5 + 10 + 6 = 22 columns.
std::vector<std::size_t> ntt_pinned_columns(const NttLayout& layout) {
  std::vector<std::size_t> columns{layout.twiddle};
  for (std::size_t c = layout.poly_a; c < layout.reg_read.start + layout.reg_read.len; ++c) columns.push_back(c);
  return columns;
}

std::vector<FixedColumn> ntt_fixed_columns(const WiringSchedule& schedule, const NttLayout& layout) {
  return ScheduleWriter(schedule, layout).write();
}

}  // namespace zorvek
