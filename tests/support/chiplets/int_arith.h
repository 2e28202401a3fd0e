// Witnesses and statements of the integer chiplet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "chiplets/int_arith/layout.h"
#include "support/random.h"
#include "support/statement.h"

namespace zorvek::test {

// The chiplet's physical columns. One selector for each `IntOp` follows `INT_SELECTORS`.
enum IntArithColumn : std::uint8_t { INT_A, INT_B, INT_RESULT, INT_AUX, INT_OPCODE, INT_ACTIVE, INT_SELECTORS };

// The operands must fit the width with which the operation is used.
struct IntOperation {
  IntOp op = IntOp::Add;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

std::uint64_t int_result(std::size_t bit_width, const IntOperation& operation);

std::vector<IntOperation> random_int_operations(std::size_t bit_width, std::size_t count, Random& random);

// The chiplet for this many operations.
ChipletDef int_arith_definition(std::size_t bit_width, std::size_t op_count);

// One operation a row, and idle rows up to a power of two that is at least 2.
TableWitness int_arith_witness(std::size_t bit_width, std::span<const IntOperation> operations);

// The main table requests one operation a row. Its columns are a, b, the result, the opcode and the selector.
Statement int_arith_statement(std::size_t bit_width, std::span<const IntOperation> operations);

// Random 64-bit operations of all kinds.
Statement int_arith_benchmark_statement(std::size_t op_count);

}  // namespace zorvek::test
