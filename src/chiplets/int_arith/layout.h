// The table of the integer chiplet: one operation on words of n = 32 or 64 bits a row.
//
//   physical   0  1  2       3      4        5        6 .. 11
//              a  b  result  aux    opcode   active   one selector for each operation
//              (B32 or B64)         (B32)    (Bit)
//
// An integer is the word that has its bits as tower coordinates. `aux` holds the carries or borrows, bit i being the
// one that leaves position i. The first op_count rows are active, and each offers (a, b, result, opcode) on the bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/error.h"
#include "field/column_type.h"
#include "program/bus.h"
#include "program/service.h"

namespace zorvek {

// The values are the opcodes, and the order is that of the selectors. Ltu gives 1 when a < b, unsigned, and else 0.
enum class IntOp : std::uint8_t { Add, Sub, And, Xor, Not, Ltu };
inline constexpr std::size_t INT_OP_COUNT = 6;

// The virtual columns. Bit i of a word is i columns after the first.
struct IntArithColumns {
  std::size_t bit_width;
  std::size_t a_bits = 0;
  std::size_t b_bits = bit_width;
  std::size_t res_bits = 2 * bit_width;
  std::size_t aux_bits = 3 * bit_width;
  std::size_t a_word = 4 * bit_width;
  std::size_t b_word = a_word + 1;
  std::size_t res_word = a_word + 2;
  std::size_t aux_word = a_word + 3;
  std::size_t opcode = a_word + 4;
  std::size_t ctrl = a_word + 5;  // `active`, and after it the selectors

  [[nodiscard]] constexpr std::size_t active() const { return ctrl; }
  [[nodiscard]] constexpr std::size_t selector(IntOp op) const { return ctrl + 1 + std::to_underlying(op); }
  [[nodiscard]] constexpr ColumnType word_type() const { return bit_width == 64 ? ColumnType::B64 : ColumnType::B32; }
};

// The key is a, b, the result, the opcode and the rank of the operation.
Service int_arith_service();

struct IntArithmeticLayout {
  IntArithColumns columns;
  std::uint64_t num_rows;
  std::uint64_t op_count;

  static Result<IntArithmeticLayout> compute(std::size_t bit_width, std::uint64_t num_rows, std::uint64_t op_count);

  [[nodiscard]] Result<PermutationCheckSpec> bus_endpoint() const;
};

}  // namespace zorvek
