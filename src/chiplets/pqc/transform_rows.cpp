/*
 * Writes out transforms and additions as lists of rows, one butterfly or one coefficient each.
 * Butterflies are ordered by layer, then by block, and each block uses one twiddle. An inverse
 * transform ends with a pass over all coefficients that scales them and can combine them with an
 * addend.
 */
#include "chiplets/pqc/transform_rows.h"

namespace zorvek {
namespace {

void append_butterflies(std::size_t start, std::size_t len, std::uint32_t twiddle, bool inverse,
                        std::vector<TransformRow>& rows) {
  for (std::size_t j = start; j < start + len; ++j) {
    rows.push_back({.pos_a = j, .pos_b = j + len, .twiddle = twiddle, .inverse = inverse});
  }
}

std::vector<TransformRow> forward_butterflies(const NttParams& params) {
  const std::vector<std::uint32_t> twiddles = twiddle_table(params);
  std::vector<TransformRow> rows;
  // Entry 0 is zeta^0 and is skipped. Seven layers have 1 + 2 + ... + 64 = 127 blocks, which use
  // up entries 1 to 127 in order.
  std::size_t k = 1;
  for (std::size_t len = POLY_PAIRS; len >= POLY_COEFFICIENTS >> params.layers; len /= 2) {
    for (std::size_t start = 0; start < POLY_COEFFICIENTS; start += 2 * len) {
      append_butterflies(start, len, twiddles[k++], false, rows);
    }
  }
  return rows;
}

std::vector<TransformRow> inverse_butterflies(const NttParams& params) {
  const std::vector<std::uint32_t> twiddles = twiddle_table(params);
  std::vector<TransformRow> rows;
  // Counts down before each use, so the blocks meet the twiddles from the last entry to entry 1,
  // as the inverse undoes the layers from the shortest length up.
  std::size_t k = twiddles.size();
  for (std::size_t len = POLY_COEFFICIENTS >> params.layers; len <= POLY_PAIRS; len *= 2) {
    for (std::size_t start = 0; start < POLY_COEFFICIENTS; start += 2 * len) {
      // A power of zeta is never zero modulo q, so the negated value stays between 1 and q - 1.
      append_butterflies(start, len, params.q - twiddles[--k], true, rows);
    }
  }
  return rows;
}

// One row like `row` for each position.
void append_coefficient_rows(TransformRow row, std::vector<TransformRow>& rows) {
  for (std::size_t i = 0; i < POLY_COEFFICIENTS; ++i) {
    row.pos_a = row.pos_b = i;
    rows.push_back(row);
  }
}

}  // namespace

std::vector<TransformRow> transform_rows(const NttParams& params, const TransformStep& step) {
  if (!step.inverse) return forward_butterflies(params);
  std::vector<TransformRow> rows = inverse_butterflies(params);
  // Here b is the unscaled coefficient and a the addend, giving a +- n_inv * b. Without an addend,
  // a is held at zero and kept off the bus, since no polynomial supplies it. The second output is
  // unused.
  append_coefficient_rows({.twiddle = params.n_inv,
                           .scale_zero = !step.addend,
                           .subtract = step.subtract,
                           .emit_a = step.addend.has_value(),
                           .emit_out2 = false},
                          rows);
  return rows;
}

std::vector<TransformRow> addition_rows() {
  std::vector<TransformRow> rows;
  // A twiddle of 1 turns the scaling row into a plain a + b.
  append_coefficient_rows({.twiddle = 1, .emit_out2 = false}, rows);
  return rows;
}

}  // namespace zorvek
