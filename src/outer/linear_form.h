// Affine forms over the cells that the outer layer commits to: the entries of the one-time pad, and the three values
// x, y and z = x y of every wire. A published value is masked, so the value that it hides is the form
//
//   published value + its pad cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "field/b256.h"

namespace zorvek {

enum class CellKind : std::uint8_t { Pad, X, Y, Z };

struct CellAddress {
  CellKind kind = CellKind::Pad;
  std::size_t index = 0;  // a pad position, or a wire number counted through the whole statement
};

struct CellTerm {
  CellAddress cell;
  B256 coefficient;
};

// constant + sum coefficient cell. A cell may appear in several terms.
struct LinearForm {
  B256 constant{};
  std::vector<CellTerm> terms{};

  static LinearForm of_cell(CellKind kind, std::size_t index) { return {.terms = {{{kind, index}, B256::one()}}}; }

  // The value that was published as `masked`, under the pad entry at `position`.
  static LinearForm unmasked(const B256& masked, std::size_t position) {
    return {.constant = masked, .terms = {{{CellKind::Pad, position}, B256::one()}}};
  }

  void add_scaled(const B256& scale, const LinearForm& other) {
    constant += scale * other.constant;
    for (const CellTerm& term : other.terms) terms.push_back({term.cell, scale * term.coefficient});
  }

  LinearForm& operator+=(const LinearForm& other) {
    constant += other.constant;
    terms.insert(terms.end(), other.terms.begin(), other.terms.end());
    return *this;
  }

  friend LinearForm operator+(LinearForm left, const LinearForm& right) { return std::move(left += right); }
};

// The equation  sum weight(cell) cell = target,  built up as a sum of scaled rows "form = 0".
class LinearizedStatement {
 public:
  LinearizedStatement(std::size_t pad_length, std::size_t wire_count) {
    weights_.fill(std::vector<B256>(wire_count, B256::zero()));
    weights_[std::to_underlying(CellKind::Pad)].assign(pad_length, B256::zero());
  }

  // The same, for a pad of millions of cells.
  static Result<LinearizedStatement> create(std::size_t pad_length, std::size_t wire_count, CancelFlag cancel) {
    LinearizedStatement statement(0, wire_count);
    ZORVEK_TRY(resize_polling(statement.weights_[std::to_underlying(CellKind::Pad)], pad_length, cancel));
    return statement;
  }

  // By pad position or wire number.
  const std::vector<B256>& weights(CellKind kind) const { return weights_[std::to_underlying(kind)]; }
  const B256& target() const { return target_; }

  void add_constant(const B256& value) { target_ += value; }
  void add_to_cell(const CellAddress& cell, const B256& weight) {
    weights_[std::to_underlying(cell.kind)].at(cell.index) += weight;
  }

  void accumulate(const B256& scale, const LinearForm& row) {
    add_constant(scale * row.constant);
    for (const CellTerm& term : row.terms) add_to_cell(term.cell, scale * term.coefficient);
  }

 private:
  std::array<std::vector<B256>, 4> weights_;
  B256 target_{};
};

}  // namespace zorvek
