// What is left of a chiplet's constraints on a block once their bits are dealt with: a short list of field operations
// on the items and on weighted sums of bit-sliced values. It is run for each pair and point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "chiplets/bit_sliced/sliced_poly.h"
#include "field/b256.h"

namespace zorvek {

class FieldTape {
 public:
  using Node = std::uint32_t;

  // Empties the tape. Node i < items is then item i.
  void reset(std::size_t items);

  Node constant(const B256& value);
  Node polynomial(std::size_t index) { return push({Operation::Polynomial, static_cast<Node>(index), 0}); }
  Node add(Node x, Node y) { return push({Operation::Add, x, y}); }
  Node multiply(Node x, Node y) { return push({Operation::Multiply, x, y}); }

  // The value of the last node on one pair at the point x, where the items have these values.
  B256 evaluate(std::span<const B256> items, std::span<const PairPolynomials> polynomials, std::size_t pair,
                const B128Multiplier& x);

 private:
  enum class Operation : std::uint8_t { Polynomial, Add, Multiply };

  struct Step {
    Operation operation;
    Node left;
    Node right;
    Node result = 0;
  };

  Node push(Step step);

  std::vector<Step> steps_;
  std::vector<B256> values_;  // by node
};

}  // namespace zorvek
