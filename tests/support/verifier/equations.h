// The verifier's equations, written once for both modes.
//
// Without zero knowledge every value is known, and an equation is checked on the spot. With it, a published value is
// the true one plus a committed pad cell, and a product is the z cell of a committed wire (x, y, z). A true value is
// then a known part plus a linear form in those cells, and an equation is an affine row for the outer layer to prove.
// The forms are kept as a graph of sums, so that one backward pass weighs all rows, however much they share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "support/verifier/polynomials.h"

namespace zorvek::test::verifier {

class Equations;

struct Value {
  B256 known{};
  Equations* owner = nullptr;  // of the hidden part; null when there is none
  std::size_t node = 0;

  Value hidden_part() const { return {B256::zero(), owner, node}; }
};

Value operator+(const Value& a, const Value& b);
Value operator*(const B256& factor, const Value& a);
inline Value operator+(const Value& a, const B256& b) { return a + Value{b}; }
inline Value& operator+=(Value& a, const Value& b) { return a = a + b; }

struct Wire {
  Value x, y, z;
};

// The sum of all rows, each times its scale: the cells, so weighted, must sum to `target`.
struct BatchedRows {
  B256 target{};
  Elements pad_weights;
  std::array<Elements, 3> wire_weights;  // of the x, y and z cells
};

class Equations {
 public:
  struct Term {
    B256 weight;
    Value value;
  };
  // Given the scales of all rows, returns terms of their sum.
  using BatchedTerms = std::function<std::vector<Term>(std::span<const B256>)>;

  explicit Equations(bool zero_knowledge) : zero_knowledge_(zero_knowledge) {}
  Equations(const Equations&) = delete;

  bool zero_knowledge() const { return zero_knowledge_; }
  std::size_t pad_count() const { return pad_nodes_.size(); }
  std::size_t wire_count() const { return wire_nodes_.size(); }
  std::size_t row_count() const { return rows_.size(); }

  // The true values of published ones. Each takes the next pad cell.
  std::vector<Value> unmask(std::span<const B256> published);

  // Takes the next wire and two rows.
  Value product(const Value& a, const Value& b);
  Wire new_wire();

  // Takes the next row, or one that was reserved.
  void require_zero(const Value& value, std::string_view check) { require_zero(reserve_row(), value, check); }
  void require_zero(std::size_t row, const Value& value, std::string_view check);
  std::size_t reserve_row();

  // For hidden terms that occur in so many rows that they are better weighed once the scales are known.
  void add_batched_terms(BatchedTerms terms) { batched_terms_.push_back(std::move(terms)); }

  BatchedRows batch(std::span<const B256> scales) const;

 private:
  friend Value operator+(const Value& a, const Value& b);
  friend Value operator*(const B256& factor, const Value& a);

  // factor * left + right, of earlier nodes. Node 0 is zero, and a cell has no operands.
  struct Node {
    B256 factor{};
    std::size_t left = 0, right = 0;
  };

  Value push(const B256& known, const Node& node);

  bool zero_knowledge_;
  std::vector<Node> nodes_{Node{}};
  std::vector<std::size_t> pad_nodes_;
  std::vector<std::size_t> wire_nodes_;  // of x; y and z follow it
  std::vector<Value> rows_;
  std::vector<BatchedTerms> batched_terms_;
};

}  // namespace zorvek::test::verifier
