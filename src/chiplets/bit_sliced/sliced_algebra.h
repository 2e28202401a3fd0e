// A text (algebra.h) on a block of 64 pairs. A value is bit-sliced for as long as it is made of stored bits alone and
// its degree allows. Roots of that kind are only weighted and summed, one sum a gate. Whatever meets an item or a field
// constant goes on a `FieldTape`, which thus ends in sum_i w_i C_i for any text and any sources.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "chiplets/algebra.h"
#include "chiplets/bit_sliced/field_tape.h"
#include "chiplets/bit_sliced/sliced_poly.h"
#include "chiplets/bit_sliced/sliced_round.h"
#include "chiplets/row_kernel.h"

namespace zorvek {

template <std::size_t MODE>
class SlicedAlgebra {
  using Sliced = BitSliced<MODE>;
  using Node = FieldTape::Node;

 public:
  struct Value {
    Sliced bits{};
    std::optional<Node> node{};        // if there is one, `bits` means nothing
    SlicedAlgebra* algebra = nullptr;  // null only in a default value, which is zero

    Value operator+(const Value& y) const {
      if (node || y.node) return owner(y)->on_tape(&FieldTape::add, *this, y);
      return {.bits = bits + y.bits, .algebra = owner(y)};
    }

    Value operator*(const Value& y) const {
      const bool is_sliced = !node && !y.node && bits.degree + y.bits.degree <= MAX_SLICED_DEGREE;
      if (!is_sliced) return owner(y)->on_tape(&FieldTape::multiply, *this, y);
      return {.bits = bits * y.bits, .algebra = owner(y)};
    }

    [[nodiscard]] SlicedAlgebra* owner(const Value& y) const { return algebra != nullptr ? algebra : y.algebra; }
  };
  enum class Gate : std::uint8_t {};

  // Both are borrowed.
  SlicedAlgebra(const BoundRoots& roots, const SlicedRound& round) : roots_(roots), round_(round) {
    for (Buffer<std::uint64_t>& planes : planes_) planes.resize(roots.sources().size());
  }
  SlicedAlgebra(const SlicedAlgebra&) = delete;
  SlicedAlgebra& operator=(const SlicedAlgebra&) = delete;

  // Runs a text on the pairs first_pair + j, for j < pairs <= 64.
  template <class Text>
  void run(const Text& text, std::size_t first_pair, std::size_t pairs) {
    start(first_pair);
    text.constraints(*this);
    finish(pairs);
  }

  // sum_i w_i C_i on pair j of the last run, at the point x, where the items have these values.
  B256 value_at(std::size_t j, const B128Multiplier& x, std::span<const B256> items) {
    return tape_.evaluate(items, polynomials_, j, x);
  }

  Value cell(std::size_t column) { return read(cell_slot(column, false)); }
  Value next(std::size_t column) { return read(cell_slot(column, true)); }
  Value zero() { return {.algebra = this}; }
  Value one() { return {.bits = Sliced::one(), .algebra = this}; }
  Value constant(const Constant& c) { return {.node = tape_.constant(c.value), .algebra = this}; }
  Value scale(const Value& x, const Constant& c) { return x * constant(c); }

  Value sum(std::span<const Value> terms) {
    Value total = zero();
    for (const Value& term : terms) total = total + term;
    return total;
  }

  Value pack(std::span<const Value> bits) {
    WeightedSum word = open_sum();
    for (std::size_t i = 0; i < bits.size(); ++i) add_term(word, B256(TOWER_TO_POLYNOMIAL[i]), bits[i]);
    return {.node = word.node, .algebra = this};
  }

  void emit(const Value& root, std::string_view /*label*/ = {}) { emit_when(Gate{0}, root); }

  Gate gate(const Value& selector) {
    gates_.push_back({.selector = node_of(selector), .roots = open_sum()});
    return static_cast<Gate>(gates_.size() - 1);
  }

  void emit_when(Gate gate, const Value& value, std::string_view /*label*/ = {}) {
    add_term(gates_[static_cast<std::size_t>(gate)].roots, roots_.weights()[next_root_++], value);
  }

  void emit_plus_when(const Value& always, Gate gate, const Value& value) {
    add_term(gates_[0].roots, roots_.weights()[next_root_], always);
    emit_when(gate, value);
  }

 private:
  // The bit-sliced terms are in sums_[index], and `node` is their sum plus the other terms.
  struct WeightedSum {
    std::size_t index;
    Node node;
  };

  struct GatedSum {
    Node selector;
    WeightedSum roots;
  };

  void start(std::size_t first_pair) {
    for (std::size_t row = 0; row < Sliced::ROWS_PER_PAIR; ++row) {
      round_.bits.read(first_pair * Sliced::ROWS_PER_PAIR + row, Sliced::ROWS_PER_PAIR, planes_[row]);
    }
    tape_.reset(round_.items.size());
    open_sums_ = 0;
    next_root_ = 0;
    gates_.clear();
    gate(one());  // for the roots without one
  }

  void finish(std::size_t pairs) {
    Node total = tape_.constant(B256::zero());
    for (const GatedSum& gated : gates_) total = tape_.add(total, tape_.multiply(gated.selector, gated.roots.node));
    polynomials_.resize(open_sums_);
    for (std::size_t i = 0; i < open_sums_; ++i) sums_[i].collapse(round_.r, pairs, polynomials_[i]);
  }

  Value read(std::size_t slot) {
    const std::size_t position = roots_.positions()[slot];
    if (const std::optional<Node> item = round_.item_of[position]) return {.node = item, .algebra = this};
    std::array<std::uint64_t, Sliced::ROWS_PER_PAIR> rows;
    for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = planes_[row][position];
    return {.bits = Sliced::from_rows(rows), .algebra = this};
  }

  WeightedSum open_sum() {
    const std::size_t index = open_sums_++;
    if (index == sums_.size()) sums_.emplace_back();
    return {.index = index, .node = tape_.polynomial(index)};
  }

  void add_term(WeightedSum& total, const B256& weight, const Value& value) {
    if (value.node) {
      total.node = tape_.add(total.node, tape_.multiply(tape_.constant(weight), *value.node));
    } else {
      sums_[total.index].add(weight, value.bits);
    }
  }

  Node node_of(const Value& value) {
    if (value.node) return *value.node;
    const WeightedSum alone = open_sum();
    sums_[alone.index].add(B256::one(), value.bits);
    return alone.node;
  }

  [[gnu::noinline]] Value on_tape(Node (FieldTape::*operation)(Node, Node), const Value& x, const Value& y) {
    const Node left = node_of(x);
    const Node right = node_of(y);
    return {.node = (tape_.*operation)(left, right), .algebra = this};
  }

  const BoundRoots& roots_;
  const SlicedRound& round_;
  std::array<Buffer<std::uint64_t>, Sliced::ROWS_PER_PAIR> planes_;  // by stored row of the pairs, then by position
  FieldTape tape_;
  std::vector<BitSlicedSum<MODE>> sums_;  // kept from block to block for their memory
  std::size_t open_sums_ = 0;
  Buffer<PairPolynomials> polynomials_;
  std::vector<GatedSum> gates_;
  std::size_t next_root_ = 0;
};

static_assert(RowAlgebra<SlicedAlgebra<0>> && RowAlgebra<SlicedAlgebra<1>>);

}  // namespace zorvek
