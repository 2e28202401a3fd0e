// A chiplet's constraints are written once, as a function template (its "text") over an algebra:
//
//   template <RowAlgebra A>
//   void constraints(A& a) const {
//     const auto x = a.cell(layout.x), y = a.cell(layout.y);
//     a.emit(a.cell(layout.z) + x * y);                               // the root z + x y
//     a.emit_when(a.gate(a.cell(layout.step)), a.next(layout.x) + y);  // the root step (x' + y)
//   }
//
// `TreeAlgebra` turns a text into the chiplet's constraint tree, `FieldAlgebra` (field_algebra.h) into the value
// sum_i w_i C_i on one row of field elements, and the algebras of the transforms into bit slices. So a kernel cannot
// drift from its circuit.
//
// In the tree, x + y is Add(x, y) and x * y is Mul(x, y), nested as C++ nests them, and nothing is folded. That shape
// is the chiplet's fingerprint: x + y + z, x + (y + z) and sum(a, x, y, z) are three different chiplets.
//
// A text reads the same cells and emits the same roots whatever the values are.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "field/b256.h"
#include "field/tower.h"
#include "program/circuit_builder.h"

namespace zorvek {

// A constant of a text, in both bases. Making one is a basis change: keep it in the chiplet's layout or in a static.
struct Constant {
  TowerB256 tower{};
  B256 value{};

  Constant() = default;
  explicit Constant(const TowerB256& coordinates) : tower(coordinates), value(from_tower(coordinates)) {}
  explicit Constant(std::uint64_t tower_integer) : Constant(TowerB256::from_integer(tower_integer)) {}
};

// Polynomials over GF(2) in the cells of one row: all that a bit-sliced algebra has to offer.
template <class A>
concept Algebra = requires(A& a, const typename A::Value& x, std::span<const typename A::Value> terms,
                           std::size_t column, std::string_view label) {
  { x + x } -> std::convertible_to<typename A::Value>;
  { x* x } -> std::convertible_to<typename A::Value>;
  { a.cell(column) } -> std::convertible_to<typename A::Value>;  // a virtual column of the chiplet
  { a.zero() } -> std::convertible_to<typename A::Value>;
  { a.one() } -> std::convertible_to<typename A::Value>;
  { a.sum(terms) } -> std::convertible_to<typename A::Value>;  // one Sum node
  a.emit(x);                                                   // the next root
  a.emit(x, label);
};

// Adds the next row, the field's constants, and selectors that many roots share.
template <class A>
concept RowAlgebra =
    Algebra<A> && requires(A& a, const typename A::Value& x, std::span<const typename A::Value> bits,
                           std::size_t column, const Constant& c, typename A::Gate gate, std::string_view label) {
      { a.next(column) } -> std::convertible_to<typename A::Value>;
      { a.constant(c) } -> std::convertible_to<typename A::Value>;
      { a.scale(x, c) } -> std::convertible_to<typename A::Value>;  // a Scale node
      // ((0 + bits[0] * 2^0) + bits[1] * 2^1) + ..., for at most 128 bits; 2^i has tower coordinate i alone.
      { a.pack(bits) } -> std::convertible_to<typename A::Value>;
      // emit_when(gate(s), x) is emit(s * x, "zero_when"), but a kernel multiplies by s only once for each gate.
      { a.gate(x) } -> std::same_as<typename A::Gate>;
      a.emit_when(gate, x);
      a.emit_when(gate, x, label);
      // emit_plus_when(x, gate(s), y) is emit(x + s * y), with the same saving.
      a.emit_plus_when(x, gate, x);
    };

// A text opens at most this many gates.
inline constexpr std::size_t MAX_GATES = 16;

template <class A>
using ValueOf = typename A::Value;

// The bits of a word, lowest first.
template <class A, std::size_t N>
using Bits = std::array<ValueOf<A>, N>;

// The cells of the N columns from `first` on.
template <std::size_t N, Algebra A>
Bits<A, N> cells(A& a, std::size_t first) {
  Bits<A, N> values;
  for (std::size_t i = 0; i < N; ++i) values[i] = a.cell(first + i);
  return values;
}

template <Algebra A, class... Terms>
ValueOf<A> sum(A& a, const Terms&... terms) {
  const std::array<ValueOf<A>, sizeof...(Terms)> list{terms...};
  return a.sum(list);
}

// The carry out of x + y + carry, which is the majority of the three bits.
template <class Value>
Value carry_out(const Value& x, const Value& y, const Value& carry) {
  return (x + carry) * (y + carry) + carry;
}

template <Algebra A>
void require_boolean(A& a, const ValueOf<A>& x) {
  a.emit(x * x + x, "boolean");
}

// `word` has the tower coordinates `bits`. The root is that of `bit_packing`.
template <RowAlgebra A>
void require_packing(A& a, const ValueOf<A>& word, std::span<const ValueOf<A>> bits, std::string_view label = {}) {
  a.emit(word + a.pack(bits), label);
}

// Appends a text's roots to a circuit.
class TreeAlgebra {
 public:
  using Value = ExprRef;
  using Gate = ExprRef;

  explicit TreeAlgebra(CircuitBuilder& circuit) : circuit_(circuit) {}

  Value cell(std::size_t column) { return circuit_.cell(column); }
  Value next(std::size_t column) { return circuit_.next(column); }
  Value zero() { return circuit_.constant(0); }
  Value one() { return circuit_.constant(1); }
  Value constant(const Constant& c) { return circuit_.constant(c.tower); }
  static Value scale(Value x, const Constant& c) { return x.scaled(c.tower); }
  Value sum(std::span<const Value> terms) { return circuit_.sum(terms); }

  Value pack(std::span<const Value> bits) {
    Value word = zero();
    for (std::size_t i = 0; i < bits.size(); ++i) word = word + bits[i] * circuit_.constant(TowerB256::unit(i));
    return word;
  }

  void emit(Value root, std::string_view label = {}) { circuit_.assert_zero(root, std::string(label)); }
  static Gate gate(Value selector) { return selector; }
  void emit_when(Gate selector, Value value, std::string_view label = "zero_when") { emit(selector * value, label); }
  void emit_plus_when(Value always, Gate selector, Value value) { emit(always + selector * value); }

 private:
  CircuitBuilder& circuit_;
};

static_assert(RowAlgebra<TreeAlgebra>);

}  // namespace zorvek
