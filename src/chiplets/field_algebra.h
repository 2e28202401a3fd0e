// A text's value on one row of field elements: sum_i w_i C_i, summed unreduced. The roots s * x_i behind one gate are
// summed as s * sum_i w_i x_i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "chiplets/algebra.h"
#include "field/b256.h"
#include "field/tower.h"

namespace zorvek {

// A product looks at its operands first: constants and the cells of an unfolded table lie in `B128`, and gadgets are
// padded with zeros.
struct FieldValue {
  B256 value;

  friend FieldValue operator+(const FieldValue& x, const FieldValue& y) { return {x.value + y.value}; }

  friend FieldValue operator*(const FieldValue& x, const FieldValue& y) {
    if (y.value.hi.is_zero()) return {mixed_product(y.value.lo, x.value)};
    if (x.value.hi.is_zero()) return {mixed_product(x.value.lo, y.value)};
    return {x.value * y.value};
  }

 private:
  static B256 mixed_product(B128 x, const B256& y) {
    if (x.is_zero()) return B256::zero();
    return y.hi.is_zero() ? B256(x * y.lo) : x * y;
  }
};

// Where a list of cell positions keeps the one of a column, at this row or the next.
constexpr std::size_t cell_slot(std::size_t column, bool next_row) { return 2 * column + (next_row ? 1 : 0); }

class FieldAlgebra {
 public:
  using Value = FieldValue;
  enum class Gate : std::uint8_t {};

  // A cell has the value cells[positions[cell_slot(...)]], and root i the weight weights[i]. `BoundRoots` has made sure
  // that the text stays within these.
  FieldAlgebra(std::span<const B256> cells, std::span<const std::uint32_t> positions, std::span<const B256> weights)
      : cells_(cells.data()), positions_(positions.data()), weight_(weights.data()) {}

  [[nodiscard]] Value cell(std::size_t column) const { return {cells_[positions_[cell_slot(column, false)]]}; }
  [[nodiscard]] Value next(std::size_t column) const { return {cells_[positions_[cell_slot(column, true)]]}; }
  static Value zero() { return {B256::zero()}; }
  static Value one() { return {B256::one()}; }
  static Value constant(const Constant& c) { return {c.value}; }
  static Value scale(const Value& x, const Constant& c) { return x * constant(c); }

  static Value sum(std::span<const Value> terms) {
    Value total = zero();
    for (const Value& term : terms) total = total + term;
    return total;
  }

  static Value pack(std::span<const Value> bits) {
    MixedAccumulator word;
    for (std::size_t i = 0; i < bits.size(); ++i) word.add_product(TOWER_TO_POLYNOMIAL[i], bits[i].value);
    return {word.reduce()};
  }

  void emit(const Value& root, std::string_view /*label*/ = {}) { total_.add_product(*weight_++, root.value); }

  Gate gate(const Value& selector) {
    gates_[open_gates_].selector = selector.value;
    return Gate{open_gates_++};
  }

  void emit_when(Gate gate, const Value& value, std::string_view /*label*/ = {}) {
    gates_[static_cast<std::size_t>(gate)].total.add_product(*weight_++, value.value);
  }

  void emit_plus_when(const Value& always, Gate gate, const Value& value) {
    total_.add_product(*weight_, always.value);
    emit_when(gate, value);
  }

  // sum_i w_i C_i over the roots emitted so far.
  [[nodiscard]] B256 result() const {
    B256Accumulator total = total_;
    for (std::size_t g = 0; g < open_gates_; ++g) total.add_product(gates_[g].selector, gates_[g].total.reduce());
    return total.reduce();
  }

 private:
  struct GatedSum {
    B256 selector{};
    B256Accumulator total;
  };

  const B256* cells_;
  const std::uint32_t* positions_;
  const B256* weight_;
  B256Accumulator total_;
  std::uint8_t open_gates_ = 0;
  std::array<GatedSum, MAX_GATES> gates_;
};

static_assert(RowAlgebra<FieldAlgebra>);

}  // namespace zorvek
