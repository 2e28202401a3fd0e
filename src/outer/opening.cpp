// The responses have degree below 2k, so their products are taken at the 2k points omega(0 .. 2k - 1), not on the whole
// code. As X_(k + j) = Z X_j, the masks are added to the coefficients.
#include "outer/opening.h"

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "base/bits.h"
#include "encoding/additive_ntt.h"
#include "field/sequences.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t TASK_COLUMNS = 64;

// out[j] = cell(j).
template <class Cell>
void tabulate(std::span<B256> out, const Cell& cell) {
  parallel_for(out.size(), TASK_COLUMNS, [&](std::size_t begin, std::size_t end) {
    for (std::size_t j = begin; j < end; ++j) out[j] = cell(j);
  });
}

RowMatrix values_of(const RowMatrix& coefficients, std::size_t first) {
  RowMatrix values(coefficients.rows(), coefficients.length());
  values.evaluate(coefficients, first);
  return values;
}

// The messages that weigh the wire rows, with g rows for each of x, y and z.
RowMatrix wire_weight_rows(const LinearizedStatement& linear, const OuterRowShape& shape, std::size_t k) {
  const std::size_t m = shape.data_slots;
  RowMatrix rows(3 * shape.filler_rows, k);
  std::size_t first_row = 0;
  for (const CellKind kind : {CellKind::X, CellKind::Y, CellKind::Z}) {
    const std::vector<B256>& weights = linear.weights(kind);
    for (std::size_t i = 0; i < weights.size(); ++i) rows.at(first_row + i / m, i % m) = weights[i];
    first_row += shape.filler_rows;
  }
  return rows;
}

// Rows [first, first + tile.rows()) of the messages that weigh the pad rows.
void pad_weight_rows(const LinearizedStatement& linear, std::size_t m, std::size_t first, RowMatrix& tile) {
  const std::span<const B256> weights = linear.weights(CellKind::Pad);
  for (std::size_t row = 0; row < tile.rows(); ++row) {
    const std::size_t begin = std::min((first + row) * m, weights.size());
    const std::span<const B256> cells = weights.subspan(begin, std::min(m, weights.size() - begin));
    for (std::size_t slot = 0; slot < tile.length(); ++slot) {
      tile.at(row, slot) = slot < cells.size() ? cells[slot] : B256{};
    }
  }
}

// products[j] += the column sums of weights times cells, column by column.
void add_weighed_columns(const RowMatrix& weights, const RowMatrix& cells, std::size_t rows, std::span<B256> products) {
  tabulate(products, [&](std::size_t j) {
    return products[j] + dot_product(weights.columns(j).first(rows), cells.columns(j).first(rows));
  });
}

// The pad rows are read by their coefficients, the aux rows also by their values at both halves of the 2k points.
class Responses {
 public:
  Responses(const OuterRowShape& shape, const RowMatrix& pad, const RowMatrix& aux)
      : shape_(shape), k_(pad.length()), pad_(pad), aux_(aux), aux_values_{values_of(aux_, 0), values_of(aux_, k_)} {}

  // The pad rows are summed a tile of rows at a time.
  Result<std::vector<TowerB256>> outer_w(std::vector<B256> r, CancelFlag cancel) const {
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(pad_.rows() + aux_row(shape_, MaskRow::M0)), B256::one());
    const std::span<const B256> pad_weights = std::span(r).first(pad_.rows());
    const std::span<const B256> aux_weights = std::span(r).subspan(pad_.rows());
    std::vector<B256> w(k_);
    tabulate(w, [&](std::size_t j) { return dot_product(aux_weights, aux_.columns(j)); });
    const std::size_t step = tile_rows(pad_.rows());
    for (std::size_t first = 0; first < pad_.rows(); first += step) {
      ZORVEK_TRY(cancel.poll());
      const std::size_t rows = std::min(step, pad_.rows() - first);
      tabulate(w, [&](std::size_t j) {
        return w[j] + dot_product(pad_weights.subspan(first, rows), pad_.columns(j).subspan(first, rows));
      });
    }
    return to_tower(w);
  }

  // The pad rows are weighed a tile of rows at a time; a row's weights are interpolated on their own.
  Result<std::vector<TowerB256>> outer_q(const LinearizedStatement& linear, CancelFlag cancel) const {
    SecretVector<B256> products(2 * k_, B256::zero());
    RowMatrix wire_weights = wire_weight_rows(linear, shape_, k_);
    for (const std::size_t half : {0, 1}) {
      if (half == 1) {
        wire_weights.interpolate();
        wire_weights.evaluate(wire_weights, k_);
      }
      add_weighed_columns(wire_weights, aux_values_[half], wire_weights.rows(),
                          std::span(products).subspan(half * k_, k_));
    }

    RowMatrix tile(tile_rows(pad_.rows()), k_);
    RowMatrix weights(tile.rows(), k_);
    RowMatrix values(tile.rows(), k_);
    for (std::size_t first = 0; first < pad_.rows(); first += tile.rows()) {
      ZORVEK_TRY(cancel.poll());
      const std::size_t rows = std::min(tile.rows(), pad_.rows() - first);
      tile.assign_rows(pad_, first);
      pad_weight_rows(linear, shape_.data_slots, first, weights);
      for (const std::size_t half : {0, 1}) {
        if (half == 1) {
          weights.interpolate();
          weights.evaluate(weights, k_);
        }
        values.evaluate(tile, half * k_);
        add_weighed_columns(weights, values, rows, std::span(products).subspan(half * k_, k_));
      }
    }
    return masked_coefficients(products, MaskRow::M1, MaskRow::M2);
  }

  std::vector<TowerB256> outer_p0(std::span<const B256> rho) const {
    const std::size_t g = shape_.filler_rows;
    SecretVector<B256> products(2 * k_);
    tabulate(products, [&](std::size_t j) {
      const std::span<const B256> cells = aux_values_[j / k_].columns(j % k_);
      B256Accumulator sum;
      for (std::size_t i = 0; i < g; ++i) sum.add_product(rho[i], cells[i] * cells[g + i] + cells[2 * g + i]);
      return sum.reduce();
    });
    return masked_coefficients(products, MaskRow::M3, MaskRow::M4);
  }

 private:
  // Of low + Z high + the polynomial with these 2k values.
  std::vector<TowerB256> masked_coefficients(std::span<B256> values, MaskRow low, MaskRow high) const {
    AdditiveNtt<B256>::inverse(values, B256::zero());
    for (std::size_t j = 0; j < k_; ++j) {
      values[j] += aux_.at(aux_row(shape_, low), j);
      values[k_ + j] += aux_.at(aux_row(shape_, high), j);
    }
    return to_tower(values);
  }

  OuterRowShape shape_;
  std::size_t k_;
  const RowMatrix& pad_;  // these two are coefficients
  const RowMatrix& aux_;
  std::array<RowMatrix, 2> aux_values_;  // at the two halves of the 2k points
};

Result<void> respond(const Responses& responses, const PadCommitment& pad, const OuterRowCommitment& aux,
                     const OuterStatement& statement, Transcript& transcript, CancelFlag cancel, OuterProof& proof) {
  const std::size_t rows = pad.shape.pad_rows + aux.coefficients.rows();
  proof.outer_w = ZORVEK_TRY(responses.outer_w(transcript.challenge_elements("outer_r", rows - 1), cancel));
  transcript.absorb_elements("outer_w", proof.outer_w);
  ZORVEK_TRY(cancel.poll());

  const std::size_t affine_rows = statement.row_count();
  const std::vector<B256> r_lin = transcript.challenge_elements("outer_r_lin", ceil_log2(affine_rows));
  const LinearizedStatement linear =
      ZORVEK_TRY(build_linearized_statement(statement, row_scales(r_lin, affine_rows), cancel));
  proof.outer_q = ZORVEK_TRY(responses.outer_q(linear, cancel));
  transcript.absorb_elements("outer_q", proof.outer_q);
  ZORVEK_TRY(cancel.poll());

  proof.outer_p0 = responses.outer_p0(transcript.challenge_elements("outer_r_quad", pad.shape.filler_rows));
  transcript.absorb_elements("outer_p0", proof.outer_p0);
  return {};
}

}  // namespace

Result<OuterProof> prove_outer_opening(const PadCommitment& pad, const OuterRowCommitment& aux,
                                       const OuterStatement& statement, Transcript& transcript, CancelFlag cancel) {
  if (statement.wire_count != pad.counts.wires || statement.pad_length != pad.counts.masked) {
    return protocol_error("outer", "table wire counts do not sum to the statement");
  }
  OuterProof proof;
  proof.pad_root = pad.tree.root();
  proof.aux_root = aux.tree.root();
  const RowMatrix pad_rows = ZORVEK_TRY(pad_row_coefficients(pad, cancel));
  ZORVEK_TRY(respond(Responses(pad.shape, pad_rows, aux.coefficients), pad, aux, statement, transcript, cancel, proof));

  const OuterCodeParams& params = pad.params;
  const auto draws = ZORVEK_TRY(transcript.sample_indices("outer_idx", params.outer_queries, params.code_len, cancel));
  const auto positions = ZORVEK_TRY(MerkleTree::sorted_leaf_indices(params.code_len, draws));
  proof.pad_opening = ZORVEK_TRY(open_outer_rows(pad_rows, pad.tree, positions, params.outer_queries, cancel));
  proof.aux_opening = ZORVEK_TRY(open_outer_rows(aux.coefficients, aux.tree, positions, params.outer_queries, cancel));
  return proof;
}

}  // namespace zorvek
