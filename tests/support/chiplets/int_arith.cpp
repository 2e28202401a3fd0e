/*
 * Computes integer operations in software and lays them out as the chiplet's witness and as a main
 * table that requests them. The definition, the witness and the requests take their size from the
 * same list of operations, and both tables get their results from `int_result`, so that each
 * request finds its row. Operands must already fit the bit width, since the code reduces results
 * but not operands.
 */
#include "support/chiplets/int_arith.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "chiplets/int_arith/chiplet.h"
#include "support/chiplets/pinned_columns.h"
#include "support/chiplets/requests.h"

namespace zorvek::test {
namespace {

// The width must be from 1 to 64, because a width of 0 would shift a 64-bit word by 64, which is
// undefined.
std::uint64_t low_bits(__uint128_t value, std::size_t bit_width) {
  return static_cast<std::uint64_t>(value) & (~std::uint64_t{0} >> (64 - bit_width));
}

// No operations or one give 2 rows, and 5 operations give 8.
std::size_t height_for(std::size_t op_count) { return std::bit_ceil(std::max<std::size_t>(op_count, 2)); }

// Bit i is the carry or the borrow that leaves position i.
std::uint64_t aux_word(std::size_t bit_width, const IntOperation& operation) {
  // Widened to 128 bits so that the carry out of bit 63 survives the shift to the right.
  const __uint128_t a = operation.a;
  const __uint128_t b = operation.b;
  // A sum bit is a ^ b ^ carry in, so the xor leaves the carries in, and the shift turns them into
  // carries out. For 3 + 1, 4 ^ 3 ^ 1 = 6 and 6 >> 1 = 3: positions 0 and 1 carry.
  if (operation.op == IntOp::Add) return low_bits(((a + b) ^ a ^ b) >> 1, bit_width);
  // For 0 - 1 the borrow leaves every position, so at width 4 the word is 1111. Ltu needs the same
  // word, as its answer is the borrow out of the top position.
  if (operation.op == IntOp::Sub || operation.op == IntOp::Ltu) return low_bits(((a - b) ^ a ^ b) >> 1, bit_width);
  return 0;
}

}  // namespace

std::uint64_t int_result(std::size_t bit_width, const IntOperation& operation) {
  const auto [op, a, b] = operation;
  switch (op) {
    case IntOp::Add:
      return low_bits(a + b, bit_width);
    case IntOp::Sub:
      return low_bits(a - b, bit_width);
    case IntOp::And:
      return a & b;
    case IntOp::Xor:
      return a ^ b;
    case IntOp::Not:
      // The complement also sets the bits above the width, so it is cut; And and Xor of fitting
      // operands need no cut.
      return low_bits(~a, bit_width);
    case IntOp::Ltu:
      return a < b ? 1 : 0;
  }
  std::unreachable();
}

std::vector<IntOperation> random_int_operations(std::size_t bit_width, std::size_t count, Random& random) {
  std::vector<IntOperation> operations(count);
  for (IntOperation& operation : operations) {
    operation = {static_cast<IntOp>(random.below(INT_OP_COUNT)), low_bits(random.word(), bit_width),
                 low_bits(random.word(), bit_width)};
  }
  return operations;
}

ChipletDef int_arith_definition(std::size_t bit_width, std::size_t op_count) {
  return int_arith_chiplet_definition(bit_width, height_for(op_count), op_count).value();
}

TableWitness int_arith_witness(std::size_t bit_width, std::span<const IntOperation> operations) {
  TableWitness witness =
      pinned_witness(int_arith_definition(bit_width, operations.size()), height_for(operations.size()));
  for (std::size_t row = 0; row < operations.size(); ++row) {
    const IntOperation& operation = operations[row];
    // The opcode is both a cell's value and the offset of the one selector that is set on the row.
    const std::size_t opcode = std::to_underlying(operation.op);
    witness.set_tower(INT_A, row, operation.a);
    witness.set_tower(INT_B, row, operation.b);
    witness.set_tower(INT_RESULT, row, int_result(bit_width, operation));
    witness.set_tower(INT_AUX, row, aux_word(bit_width, operation));
    witness.set_tower(INT_OPCODE, row, opcode);
    witness.set_tower(INT_SELECTORS + opcode, row, 1);
  }
  return witness;
}

Statement int_arith_statement(std::size_t bit_width, std::span<const IntOperation> operations) {
  std::vector<Request> requests;
  requests.reserve(operations.size());
  for (const IntOperation& operation : operations) {
    requests.push_back({operation.a, operation.b, int_result(bit_width, operation), std::to_underlying(operation.op)});
  }
  return request_statement(int_arith_definition(bit_width, operations.size()), int_arith_witness(bit_width, operations),
                           requests);
}

Statement int_arith_benchmark_statement(std::size_t op_count) {
  // The count is the seed, so equal counts give equal statements.
  Random random(op_count);
  return int_arith_statement(64, random_int_operations(64, op_count, random));
}

}  // namespace zorvek::test
