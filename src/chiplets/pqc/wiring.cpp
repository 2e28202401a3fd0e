/*
 * Checks a list of transform, multiply-accumulate and addition steps, and measures the table it
 * will fill. Each step is reduced to the labels it reads and writes, and the rules on labels are
 * tested on those lists alone. Only a schedule that passes draws further labels for the values
 * inside its transforms. Row and register counts are then derived from the finished schedule.
 */
#include "chiplets/pqc/wiring.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/overloaded.h"

namespace zorvek {
namespace {

Failure refuse(std::string_view message) { return protocol_error("ntt_chiplet", message); }

PolyLabels step_reads(const WiringStep& step) {
  const Overloaded reads{
      [](const TransformStep& transform) {
        // The addend is a polynomial read from the bus like the input, so it falls under the same
        // rule of a single read.
        return transform.addend ? PolyLabels{*transform.addend, transform.input} : PolyLabels{transform.input};
      },
      [](const MacSpec& mac) {
        PolyLabels labels = joined_labels(mac.a);
        labels.insert(labels.end(), mac.b.begin(), mac.b.end());
        return labels;
      },
      [](const AddStep& add) { return PolyLabels{add.a, add.b}; },
  };
  return std::visit(reads, step);
}

PolyLabels step_writes(const WiringStep& step) {
  const Overloaded writes{
      [](const TransformStep& transform) { return PolyLabels{transform.output}; },
      [](const MacSpec& mac) { return mac.outputs; },
      [](const AddStep& add) { return PolyLabels{add.out}; },
  };
  return std::visit(writes, step);
}

Result<void> check_mac_specs(const MacSpec& spec) {
  if (spec.outputs.empty() || spec.b.empty()) return refuse("MAC needs at least one output and one term");
  // Row o of a holds the factors of output o, while b and the signs are shared by all outputs.
  // With 2 outputs and 3 terms, a is 2 by 3 and there are 3 signs.
  if (!is_label_matrix(spec.a, spec.outputs.size(), spec.b.size()) || spec.signs.size() != spec.b.size()) {
    return refuse("MAC needs a[output][term], one sign per term and one output per row of a");
  }
  return {};
}

}  // namespace

Result<WiringSchedule> check_wiring_schedule(const NttParams& params, std::vector<WiringStep> steps,
                                             LabelCounter& labels) {
  std::vector<PolyLabels> reads;
  std::vector<PolyLabels> writes;
  for (const WiringStep& step : steps) {
    if (const auto* mac = std::get_if<MacSpec>(&step)) ZORVEK_TRY(check_mac_specs(*mac));
    reads.push_back(step_reads(step));
    writes.push_back(step_writes(step));
  }
  // A label is consumed once, so repeats count across steps and also within one: adding a
  // polynomial to itself is refused, as is a MAC that uses one label in both a and b.
  if (has_repeated_label(reads)) return refuse("schedule reads a polynomial label twice");
  if (has_repeated_label(writes)) return refuse("schedule writes a polynomial label twice");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // A label may be written by one step and read by another, which is how steps are chained. Only
    // within the same step is it refused.
    if (has_repeated_label({reads[i], writes[i]})) return refuse("step reads its own output label");
  }

  std::vector<PolyLabels> composite;
  for (const WiringStep& step : steps) {
    const auto* transform = std::get_if<TransformStep>(&step);
    // A forward transform of 7 layers has 6 polynomials between its layers, the last layer giving
    // the output. An inverse has 7, because the scaling pass still follows its last layer. Other
    // steps get an empty list, which keeps this vector parallel to the steps.
    const std::size_t count = transform == nullptr ? 0 : params.layers - (transform->inverse ? 0 : 1);
    composite.push_back(ZORVEK_TRY(labels.take(count)));
  }
  return WiringSchedule{std::move(steps), std::move(composite), params};
}

std::uint64_t schedule_rows(const WiringSchedule& schedule) {
  const Overloaded step_rows{
      [&](const TransformStep& transform) {
        // With 7 layers this is 896 rows forward and 896 + 256 = 1152 inverse.
        return POLY_PAIRS * schedule.params.layers + (transform.inverse ? POLY_COEFFICIENTS : 0);
      },
      [](const MacSpec& mac) { return POLY_COEFFICIENTS * mac.b.size() * mac.outputs.size(); },
      [](const AddStep&) { return POLY_COEFFICIENTS; },
  };
  std::uint64_t rows = 0;
  for (const WiringStep& step : schedule.steps) rows += std::visit(step_rows, step);
  return rows;
}

std::size_t register_count(const WiringSchedule& schedule) {
  std::size_t count = 0;
  for (const WiringStep& step : schedule.steps) {
    // The largest number of outputs, not their sum, so the MAC steps share one set of registers.
    // Without a MAC the count is zero.
    if (const auto* mac = std::get_if<MacSpec>(&step)) count = std::max(count, mac->outputs.size());
  }
  return count;
}

}  // namespace zorvek
