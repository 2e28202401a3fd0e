/*
 * Records the field operations of one block as a straight list and replays them for each pair and
 * point. All nodes index one array: the items first, then constants and step results in order of
 * creation. Operands therefore come before the step that uses them, and one forward pass is
 * enough.
 */
#include "chiplets/bit_sliced/field_tape.h"

#include <algorithm>

#include "chiplets/field_algebra.h"

namespace zorvek {

void FieldTape::reset(std::size_t items) {
  steps_.clear();
  values_.assign(items, B256::zero());
}

FieldTape::Node FieldTape::constant(const B256& value) {
  values_.push_back(value);
  return static_cast<Node>(values_.size() - 1);
}

FieldTape::Node FieldTape::push(Step step) {
  step.result = constant(B256::zero());
  steps_.push_back(step);
  return step.result;
}

B256 FieldTape::evaluate(std::span<const B256> items, std::span<const PairPolynomials> polynomials, std::size_t pair,
                         const B128Multiplier& x) {
  // Overwrites only the item slots at the front. Constants keep their values from call to call, so
  // there must be no more items than reset() was given.
  std::ranges::copy(items, values_.begin());
  for (const auto& [operation, left, right, result] : steps_) {
    switch (operation) {
      case Operation::Polynomial:
        // For this operation `left` is an index into `polynomials`, not a node.
        values_[result] = polynomials[left].at(pair, x);
        break;
      case Operation::Add:
        values_[result] = values_[left] + values_[right];
        break;
      case Operation::Multiply:
        values_[result] = (FieldValue{values_[left]} * FieldValue{values_[right]}).value;
        break;
    }
  }
  return values_.back();
}

}  // namespace zorvek
