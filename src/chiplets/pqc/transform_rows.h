// The row programs of transforms (FIPS 203, algorithms 9 and 10) and additions. A row takes a from position pos_a and b
// from pos_b, and gives its outputs to the same positions:
//
//   forward butterfly   a + twiddle * b,   a - twiddle * b
//   inverse butterfly   a + b,             twiddle * (a - b), where the twiddle is the negated power of zeta
//   scaling, addition   a +- twiddle * b
//
// A layer of 128 butterflies, like 256 rows of the last kind, meets every position exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chiplets/pqc/ntt_params.h"
#include "chiplets/pqc/wiring.h"

namespace zorvek {

// Each field is the row's value in the fixed column of that name.
struct TransformRow {
  std::size_t pos_a = 0;
  std::size_t pos_b = 0;
  std::uint32_t twiddle = 0;
  bool inverse = false;
  bool scale_zero = false;  // a is zero
  bool subtract = false;    // the first output is the difference
  bool emit_a = true;       // which of the two inputs and two outputs are on the bus
  bool emit_b = true;
  bool emit_out = true;
  bool emit_out2 = true;
};

// 128 rows a layer, and 256 scaling rows after an inverse transform.
std::vector<TransformRow> transform_rows(const NttParams& params, const TransformStep& step);

std::vector<TransformRow> addition_rows();

}  // namespace zorvek
