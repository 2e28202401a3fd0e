// The bus "coef". Polynomials are named by labels and travel between tables, and between the rows of one table, as
// triples (label, position, value). The bus has no clock. It rests on a census in its place: over all tables, every
// (label, position) is emitted by exactly two rows, one where the polynomial is produced and one where it is consumed,
// and two equal triples cancel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "program/circuit_builder.h"

namespace zorvek {

// 0 stands for no polynomial.
using PolyLabel = std::uint16_t;
using PolyLabels = std::vector<PolyLabel>;

// Hands out labels, each once.
class LabelCounter {
 public:
  explicit LabelCounter(std::uint32_t next = 1) : next_(next) {}

  // The next `count` labels; refused when one would pass 65535.
  Result<PolyLabels> take(std::size_t count);

 private:
  std::uint32_t next_;
};

// Operands [output][term] with one term: each label makes a row.
std::vector<PolyLabels> single_term_rows(const PolyLabels& labels);

bool is_label_matrix(const std::vector<PolyLabels>& rows, std::size_t row_count, std::size_t row_length);

PolyLabels joined_labels(const std::vector<PolyLabels>& lists);

// Whether a label occurs twice, in one list or in two.
bool has_repeated_label(const std::vector<PolyLabels>& lists);

// Adds the endpoint that emits these three columns on the rows where `selector` is one.
void add_coef_endpoint(CircuitBuilder& circuit, std::size_t label, std::size_t position, std::size_t value,
                       std::size_t selector);

}  // namespace zorvek
