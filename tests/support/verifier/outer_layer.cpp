/*
 * Replays the transcript of the outer proof and tests three claimed polynomials against opened
 * matrix columns. Each message is absorbed before the challenges that follow it, and the query
 * positions are drawn last, when all three polynomials are fixed. At each position the pad and
 * auxiliary rows must open to their roots and reproduce outer_w, outer_q and outer_p0. Two final
 * checks on the coefficients then give the statement itself: the affine rows reach their target,
 * and the wires are products. A failed check throws and ends the verification.
 */
#include "support/verifier/outer_layer.h"

#include <algorithm>

#include "commit/soundness.h"
#include "field/sequences.h"
#include "support/verifier/merkle_opening.h"

namespace zorvek::test::verifier {
namespace {

// The masks M0 to M4 are the last rows of the auxiliary matrix, after g rows each of x, y and z.
constexpr std::size_t MASK_ROWS = 5;

// Row i has the product of the challenges over the set bits of i.
Elements row_scales(std::span<const B256> challenges) {
  // Challenges a and b give the scales 1, a, b, ab, so the result has a power of two of entries.
  Elements scales{B256::one()};
  for (const B256& r : challenges) {
    // The bound is taken before the loop, because push_back grows the vector that it measures.
    for (std::size_t i = 0, half = scales.size(); i < half; ++i) scales.push_back(scales[i] * r);
  }
  return scales;
}

// The opened values, position by position.
Elements open_rows(const wire::OuterQueryOpening* opening, const Digest& root, std::size_t rows,
                   const OuterCodeParams& code, std::span<const std::uint64_t> positions) {
  const auto listed =
      values_of<std::uint32_t>(present(opening, "outer opening").positions(), positions.size(), "positions");
  require(std::ranges::equal(listed, positions), "the outer positions are not the drawn ones");
  const Elements values = elements_of(opening->values(), positions.size() * rows, "outer values");
  // The leaves hash the serialized bytes as they stand in the proof, not the converted field
  // elements.
  require(opens_to_root({root, log2_exact(code.code_len), LeafDomain::OuterRows}, code.outer_queries, positions,
                        {opening->values()->Data(), values.size() * sizeof(TowerB256)}, opening->batch()),
          "the outer rows do not open to their root");
  return values;
}

// The Lagrange weights of the data slots at omega(index): Z / (omega(index) + omega(slot)), since Z has derivative 1.
std::vector<B128> slot_weights(const OuterCodeParams& code, std::uint64_t index) {
  std::vector<B128> weights;
  // Addition is XOR on the coordinates and omega is additive, so omega(index ^ slot) is the sum of
  // the two points. It is not zero, as the caller's index lies beyond the slots.
  for (std::size_t slot = 0; slot < code.data_slots; ++slot) weights.push_back(omega(index ^ slot));
  batch_invert(weights);
  const B128 z = omega(index / code.message_len);
  for (B128& weight : weights) weight *= z;
  return weights;
}

// The sum of encode(weights of row f) c_f, over rows that hold the weighed cells one after the other.
B256 weighted_rows(std::span<const B256> weights, std::span<const B256> column, std::span<const B128> slots) {
  B256 sum{};
  for (std::size_t f = 0; !weights.empty(); ++f) {
    // The last row may be short: 10 weights over 4 slots make rows of 4, 4 and 2.
    const std::size_t count = std::min(weights.size(), slots.size());
    sum += dot_product(slots.first(count), weights.first(count)) * column[f];
    weights = weights.subspan(count);
  }
  return sum;
}

}  // namespace

void check_outer_layer(const wire::OuterProof& proof, const Digest& pad_root, const ProverConfig& config,
                       const Equations& equations, Transcript& transcript) {
  const OuterCodeParams code = value_of(OuterCodeParams::create(config, equations.pad_count(), equations.wire_count()));
  const std::size_t k = code.message_len;
  const std::size_t pad_rows = div_ceil(equations.pad_count(), code.data_slots);
  // Even without wires there is one row each of x, y and z.
  const std::size_t g = std::max<std::size_t>(div_ceil(equations.wire_count(), code.data_slots), 1);
  const std::size_t aux_rows = 3 * g + MASK_ROWS;
  const auto absorb = [&](std::string_view label, const ElementVector* field, std::size_t count) {
    const Elements coefficients = elements_of(field, count, label);
    transcript.absorb_elements(label, coefficients);
    return coefficients;
  };

  const Digest aux_root = digest_of(proof.aux_root(), "aux_root");
  transcript.absorb_bytes("aux_root", aux_root);
  // One challenge fewer than there are rows is drawn, because M0 has the fixed factor one. With
  // pad_rows = 1 and g = 1, eight are drawn and the one is inserted at index 4, behind the pad row
  // and the x, y and z rows.
  Elements r = transcript.challenge_elements("outer_r", pad_rows + aux_rows - 1);
  r.insert(r.end() - (MASK_ROWS - 1), B256::one());
  const Elements w = absorb("outer_w", proof.outer_w(), k);
  const Elements r_lin = transcript.challenge_elements("outer_r_lin", ceil_log2(equations.row_count()));
  // Row polynomials have degree below k, so a product of two of them, or Z times a mask, needs up
  // to 2k coefficients.
  const Elements q = absorb("outer_q", proof.outer_q(), 2 * k);
  const Elements rho = transcript.challenge_elements("outer_r_quad", g);
  const Elements p0 = absorb("outer_p0", proof.outer_p0(), 2 * k);
  const std::vector<std::uint64_t> positions =
      opened_positions(value_of(transcript.sample_indices("outer_idx", config.outer_queries, code.code_len)));

  const Elements pads = open_rows(proof.query_opening_0(), pad_root, pad_rows, code, positions);
  const Elements auxes = open_rows(proof.query_opening_1(), aux_root, aux_rows, code, positions);
  const BatchedRows batched = equations.batch(row_scales(r_lin));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::uint64_t index = code.code_len + positions[i];
    // This is Z at the query point: the division drops the low bits of the index, just as the
    // subspace polynomial does to omega(index).
    const B128 z = omega(index / k);
    const auto pad = std::span(pads).subspan(i * pad_rows, pad_rows);
    const auto aux = std::span(auxes).subspan(i * aux_rows, aux_rows);
    const auto mask = aux.last(MASK_ROWS);

    const B256 combined =
        dot_product(std::span(r).first(pad_rows), pad) + dot_product(std::span(r).last(aux_rows), aux);
    require(novel_value(w, index) == combined, "outer_w differs from the opened rows");

    const std::vector<B128> slots = slot_weights(code, index);
    B256 linear = mask[1] + z * mask[2] + weighted_rows(batched.pad_weights, pad, slots);
    for (std::size_t cell = 0; cell < 3; ++cell) {
      linear += weighted_rows(batched.wire_weights[cell], aux.subspan(cell * g, g), slots);
    }
    require(novel_value(q, index) == linear, "outer_q differs from the opened rows");

    B256 quadratic = mask[3] + z * mask[4];
    // In characteristic 2 the bracket is zero exactly when z = x y.
    for (std::size_t row = 0; row < g; ++row) quadratic += rho[row] * (aux[row] * aux[g + row] + aux[2 * g + row]);
    require(novel_value(p0, index) == quadratic, "outer_p0 differs from the opened rows");
  }

  // Over the message points, novel basis element k - 1 sums to 1 and every other below 2k to 0.
  require(q[k - 1] == batched.target, "the affine rows do not hold");
  // The factors rho were drawn after aux_root was absorbed, so rows that are not products cancel
  // at a slot only by chance.
  const Elements products = novel_values(p0);
  require(std::ranges::all_of(std::span(products).first(code.data_slots), &B256::is_zero), "a wire is no product");
}

}  // namespace zorvek::test::verifier
