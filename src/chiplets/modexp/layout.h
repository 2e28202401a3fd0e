// The table of the modexp chiplet, which proves one base^65537 mod n for a modulus n of up to 2048 bits.
//
// A number is 64 limbs of 32 bits, lowest first. The 1024 rows are 32 blocks of 32, and a block proves
//
//   a b = q n + r   and   r + s + 1 = n
//
// for its multiplicand a, multiplier b, result r and slack s. Block 0 squares the base, block 16 multiplies the result
// before it by the base, and every other block squares the result before it. Only block 16's result is read.
//
// Row j of a block multiplies chunk j (limbs 2j and 2j + 1) of b by every limb of a, and chunk j of q by every limb of
// n. That completes the limb positions 2j and 2j + 1 of both products, which the row splits into digits and carries. It
// does the same for the positions 64 + 2j and 65 + 2j of the block before; block 0 does so for block 31.
//
// The `B128` columns hold integers in exponential form (exp_form.h), written [x].
#pragma once

#include <array>
#include <cstddef>

#include "program/circuit_builder.h"
#include "program/service.h"

namespace zorvek {
namespace modexp {

inline constexpr std::size_t LIMBS = 64;
inline constexpr std::size_t LIMB_BITS = 32;
inline constexpr std::size_t CHUNK_BITS = 64;
inline constexpr std::size_t BLOCK_ROWS = 32;
inline constexpr std::size_t BLOCKS = 32;
inline constexpr std::size_t ROWS = BLOCKS * BLOCK_ROWS;
inline constexpr std::size_t RESULT_BLOCK = 16;
inline constexpr std::size_t EMIT_ROW = (RESULT_BLOCK + 1) * BLOCK_ROWS - 1;

// A row settles two digits of the low half of a product, and then two of a high half.
inline constexpr std::size_t DIGITS = 4;

// A carry has a word of `carry_lo` and six bits of `carry_hi`.
inline constexpr std::size_t CARRIES = 2 * DIGITS;
inline constexpr std::size_t CARRY_LO_BITS = 64;
inline constexpr std::size_t CARRY_HI_BITS = 6;

// The row's two limbs of r, of s and of n, from these words of `window` on.
inline constexpr std::size_t WINDOW_RESULT = 0;
inline constexpr std::size_t WINDOW_SLACK = 2;
inline constexpr std::size_t WINDOW_MODULUS = 4;
inline constexpr std::size_t WINDOW_WORDS = 6;

}  // namespace modexp

// The columns of one of a block's two products, a b or q n: the row's chunk of b or q, times the limbs of a or n.
struct ModexpLane {
  ColRange chunk_bits;
  ColRange limb_bits;
  ColRange pow;   // the chain that ends in [chunk]
  ColRange sq;    // [2^(m + 1) chunk], m < 31
  ColRange pp;    // for each limb, the chain that ends in [chunk limb]
  ColRange acc;   // [the sum so far at limb position 2j + i], without carries
  ColRange high;  // [the sum at limb position 64 + 2j + i of the block before]

  // These are the lane's columns of `carry_links`.
  std::size_t low_carry_in = 0;
  std::size_t high_carry_in = 0;
  std::array<std::size_t, modexp::DIGITS> carry_out{};

  // For the carry out of each digit, its number among the table's eight.
  std::array<std::size_t, modexp::DIGITS> carry_index{};
};

struct ModexpColumns {
  Packed chunks;  // of b and of q
  ColRange base;
  ColRange multiplier;
  Packed multiplicand;
  Packed modulus;
  ColRange result;
  ColRange slack;
  Packed window;
  Packed digit_words;
  Packed carry_lo;
  Packed carry_hi;

  // Packed words once more, whole.
  ColRange chunk_words;
  ColRange multiplicand_limbs;
  ColRange modulus_limbs;
  ColRange window_limbs;

  // The carries of r + s + 1 into the row's first and second limb.
  std::size_t carry_in = 0;
  std::size_t carry_mid = 0;

  // Pinned: each is 1 on the rows named.
  std::size_t first_row = 0;  // row 0
  std::size_t block_end = 0;  // the last of each block
  std::size_t handover = 0;   // the last of each block but block 31
  std::size_t load_base = 0;  // the last of block 15
  std::size_t emit = 0;       // the last of block 16
  ColRange pos;               // column j: row j of each block

  ModexpLane mul;
  ModexpLane quot;
  ColRange carry_links;
  std::array<ColRange, modexp::DIGITS> digit_pow;         // chains that end in [digit]
  std::array<ColRange, modexp::CARRIES> carry_pow;        // chains whose last step is a lane's `carry_out`
  std::array<ColRange, modexp::CARRIES> carry_shift;      // [4^(m + 1) carry], m < 16
  std::array<ColRange, modexp::WINDOW_WORDS> window_pow;  // chains that end in [word]
};

// Declares the columns, in an empty circuit.
ModexpColumns declare_modexp_columns(CircuitBuilder& circuit);

// What that returns.
const ModexpColumns& modexp_columns();

// The key is the limbs of the modulus, of the base and of the result, and the rank of the request.
Service modexp_service();

}  // namespace zorvek
