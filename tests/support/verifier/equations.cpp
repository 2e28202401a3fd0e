/*
 * Builds the verifier's values as nodes of a graph and collects the equations on them as rows.
 * Operations on plain values stay plain; once an operand is hidden, the result is a new node or
 * refers to an earlier one. batch comes last, when all rows exist and there is a scale for each.
 */
#include "support/verifier/equations.h"

#include "support/verifier/rejected.h"

namespace zorvek::test::verifier {

Value operator+(const Value& a, const Value& b) {
  if (a.owner == nullptr) return {a.known + b.known, b.owner, b.node};
  if (b.owner == nullptr) return {a.known + b.known, a.owner, a.node};
  return a.owner->push(a.known + b.known, {B256::one(), a.node, b.node});
}

Value operator*(const B256& factor, const Value& a) {
  return a.owner == nullptr ? Value{factor * a.known} : a.owner->push(factor * a.known, {factor, a.node, 0});
}

Value Equations::push(const B256& known, const Node& node) {
  nodes_.push_back(node);
  return {known, this, nodes_.size() - 1};
}

std::vector<Value> Equations::unmask(std::span<const B256> published) {
  std::vector<Value> values;
  for (const B256& value : published) {
    values.push_back(zero_knowledge_ ? push(value, {}) : Value{value});
    if (zero_knowledge_) pad_nodes_.push_back(values.back().node);
  }
  return values;
}

Wire Equations::new_wire() {
  // Braces evaluate from left to right, so x, y and z get three consecutive nodes. batch relies on
  // this to find y and z from the node of x.
  const Wire wire{push({}, {}), push({}, {}), push({}, {})};
  wire_nodes_.push_back(wire.x.node);
  return wire;
}

Value Equations::product(const Value& a, const Value& b) {
  if (!zero_knowledge_) return {a.known * b.known};
  const Wire wire = new_wire();
  // In characteristic two a sum is zero just when its two sides are equal, so these rows tie x to
  // a and y to b.
  rows_.push_back(wire.x + a);
  rows_.push_back(wire.y + b);
  return wire.z;
}

std::size_t Equations::reserve_row() {
  rows_.emplace_back();
  return rows_.size() - 1;
}

void Equations::require_zero(std::size_t row, const Value& value, std::string_view check) {
  rows_[row] = value;
  if (!zero_knowledge_) require(value.known.is_zero(), check);
}

BatchedRows Equations::batch(std::span<const B256> scales) const {
  BatchedRows batched;
  Elements weights(nodes_.size(), B256::zero());
  const auto add = [&](const B256& weight, const Value& value) {
    batched.target += weight * value.known;
    weights[value.node] += weight;
  };
  for (std::size_t row = 0; row < rows_.size(); ++row) add(scales[row], rows_[row]);
  for (const BatchedTerms& terms : batched_terms_) {
    for (const Term& term : terms(scales)) add(term.weight, term.value);
  }
  // Operands have lower indices than their node, so going down, each weight is complete before it
  // is passed on. If node 5 is f * node 3 + node 4 and has weight w, node 3 gains f * w and node 4
  // gains w. What gathers at node 0 is dropped, as that node is zero.
  for (std::size_t i = nodes_.size() - 1; i != 0; --i) {
    weights[nodes_[i].left] += nodes_[i].factor * weights[i];
    weights[nodes_[i].right] += weights[i];
  }
  for (const std::size_t node : pad_nodes_) batched.pad_weights.push_back(weights[node]);
  for (const std::size_t node : wire_nodes_) {
    for (std::size_t cell = 0; cell < 3; ++cell) batched.wire_weights[cell].push_back(weights[node + cell]);
  }
  return batched;
}

}  // namespace zorvek::test::verifier
