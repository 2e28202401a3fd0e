// Wiring schedules: what an NTT chiplet computes, as steps that read and write whole polynomials by label. Every label
// is a wire that is written at most once and read at most once, which keeps the census of the coefficient bus. Another
// table produces the labels that are only read, and consumes those that are only written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/error.h"
#include "chiplets/pqc/coef_bus.h"
#include "chiplets/pqc/ntt_params.h"

namespace zorvek {

// output = NTT(input), or with `inverse`, output = addend +- NTT^-1(input). Only an inverse transform has rows that
// read `addend` and `subtract`.
struct TransformStep {
  std::optional<PolyLabel> addend{};
  PolyLabel input = 0;
  PolyLabel output = 0;
  bool inverse = false;
  bool subtract = false;
};

// outputs[r] = sum_t +-(a[r][t] * b[t]), coefficient by coefficient.
struct MacSpec {
  std::vector<PolyLabels> a{};
  PolyLabels b{};
  std::vector<std::uint8_t> signs{};  // by term: 0 adds it, 1 subtracts it
  PolyLabels outputs{};
};

// out = a + b.
struct AddStep {
  PolyLabel a = 0;
  PolyLabel b = 0;
  PolyLabel out = 0;
};

using WiringStep = std::variant<TransformStep, MacSpec, AddStep>;

struct WiringSchedule {
  std::vector<WiringStep> steps{};
  // By step: the labels of a transform's intermediate results, one after each layer but the one that writes `output`.
  std::vector<PolyLabels> composite{};
  NttParams params{};
};

// The lists of a `MacSpec` are not empty and their lengths agree; no label is read twice, written twice, or read by the
// step that writes it. The intermediate labels come from `labels`, which must be past every label of the program.
Result<WiringSchedule> check_wiring_schedule(const NttParams& params, std::vector<WiringStep> steps,
                                             LabelCounter& labels);

std::uint64_t schedule_rows(const WiringSchedule& schedule);

// The accumulators that the schedule needs: the most outputs of one `MacSpec`.
std::size_t register_count(const WiringSchedule& schedule);

}  // namespace zorvek
