// Lagrange weights straight from the product formula: the oracle of the skip tests.
#pragma once

#include <span>
#include <vector>

#include "field/b256.h"

namespace zorvek::test {

class PlainLagrange {
 public:
  // Each scale inverts the product of a node's differences from the others, so the nodes must be
  // distinct: a repeat makes that product zero.
  explicit PlainLagrange(std::span<const B256> nodes) : nodes_(nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) scales_.push_back(inverse(product_without(i, nodes[i])));
  }

  B256 weight(std::size_t i, const B256& x) const { return scales_[i] * product_without(i, x); }

  std::vector<B256> weights(const B256& x) const {
    std::vector<B256> all;
    all.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) all.push_back(weight(i, x));
    return all;
  }

 private:
  B256 product_without(std::size_t i, const B256& x) const {
    B256 product = B256::one();
    for (std::size_t j = 0; j < nodes_.size(); ++j) {
      // The field has characteristic 2, where x + node is also x - node.
      if (j != i) product *= x + nodes_[j];
    }
    return product;
  }

  // A view: the caller's nodes must outlive this object.
  std::span<const B256> nodes_;
  std::vector<B256> scales_;
};

}  // namespace zorvek::test
