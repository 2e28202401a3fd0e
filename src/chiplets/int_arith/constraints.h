// The constraints of the integer chiplet, over the bits a_i, b_i, r_i and c_i of a row's four words. In order:
//
//   27 roots   the selectors are exclusive bits that agree with `active` and the opcode; each word equals its bits
//   7n roots   the rules of the operations, bit by bit: these are the kernel's
//    1 root    c is zero unless the operation carries or borrows
//
// Nothing constrains b on a Not row, nor a, b and r on an idle one.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "chiplets/algebra.h"
#include "chiplets/int_arith/layout.h"

namespace zorvek {

struct IntArithText {
  static constexpr std::size_t LEADING_ROOTS = 27;
  static constexpr std::size_t TRAILING_ROOTS = 1;

  IntArithColumns columns;

  template <RowAlgebra A>
  void all_constraints(A& alg) const {
    require_one_operation(alg);
    require_words(alg);
    constraints(alg);
    const auto no_carries =
        alg.one() + selector(alg, IntOp::Add) + selector(alg, IntOp::Sub) + selector(alg, IntOp::Ltu);
    alg.emit_when(alg.gate(no_carries), alg.cell(columns.aux_word));
  }

  template <RowAlgebra A>
  void constraints(A& alg) const {
    require_carry_chains(alg);
    require_bitwise_results(alg);
    require_comparison(alg);
  }

 private:
  template <RowAlgebra A>
  ValueOf<A> selector(A& alg, IntOp op) const {
    return alg.cell(columns.selector(op));
  }

  template <RowAlgebra A>
  void require_one_operation(A& alg) const {
    const auto selectors = cells<INT_OP_COUNT>(alg, columns.selector(IntOp::Add));
    for (const auto& x : selectors) require_boolean(alg, x);
    for (std::size_t x = 0; x < INT_OP_COUNT; ++x) {
      for (std::size_t y = x + 1; y < INT_OP_COUNT; ++y) alg.emit(selectors[x] * selectors[y]);
    }

    auto any = selectors[0];
    for (std::size_t op = 1; op < INT_OP_COUNT; ++op) any = any + selectors[op];
    alg.emit(any + alg.cell(columns.active()));

    auto opcode = alg.cell(columns.opcode) + selectors[1];
    for (std::size_t op = 2; op < INT_OP_COUNT; ++op) opcode = opcode + alg.scale(selectors[op], Constant(op));
    alg.emit(opcode);
  }

  // The expander makes these hold whatever the witness is; they are part of the chiplet's fingerprint all the same.
  template <RowAlgebra A>
  void require_words(A& alg) const {
    const std::size_t n = columns.bit_width;
    Bits<A, 64> bits;
    for (std::size_t word = 0; word < 4; ++word) {
      for (std::size_t i = 0; i < n; ++i) bits[i] = alg.cell(columns.a_bits + word * n + i);
      require_packing(alg, alg.cell(columns.a_word + word), std::span<const ValueOf<A>>(bits).first(n));
    }
  }

  // a + b and a - b have the same rule for r_i, and the borrows of a - b are the carries of (not a) + b.
  template <RowAlgebra A>
  void require_carry_chains(A& alg) const {
    const auto has_sum = alg.gate(selector(alg, IntOp::Add) + selector(alg, IntOp::Sub));
    const auto carries = alg.gate(selector(alg, IntOp::Add));
    const auto borrows = alg.gate(selector(alg, IntOp::Sub) + selector(alg, IntOp::Ltu));
    for (std::size_t i = 0; i < columns.bit_width; ++i) {
      const auto a = alg.cell(columns.a_bits + i);
      const auto b = alg.cell(columns.b_bits + i);
      const auto r = alg.cell(columns.res_bits + i);
      const auto c = alg.cell(columns.aux_bits + i);
      if (i == 0) {
        alg.emit_when(has_sum, r + a + b);
        alg.emit_when(carries, c + a * b);
        alg.emit_when(borrows, c + (alg.one() + a) * b);
      } else {
        const auto c_in = alg.cell(columns.aux_bits + i - 1);
        alg.emit_when(has_sum, r + a + b + c_in);
        alg.emit_when(carries, c + carry_out(a, b, c_in));
        alg.emit_when(borrows, c + carry_out(alg.one() + a, b, c_in));
      }
    }
  }

  template <RowAlgebra A>
  void require_bitwise_results(A& alg) const {
    const auto is_and = alg.gate(selector(alg, IntOp::And));
    const auto is_xor = alg.gate(selector(alg, IntOp::Xor));
    const auto is_not = alg.gate(selector(alg, IntOp::Not));
    for (std::size_t i = 0; i < columns.bit_width; ++i) {
      const auto a = alg.cell(columns.a_bits + i);
      const auto b = alg.cell(columns.b_bits + i);
      const auto r = alg.cell(columns.res_bits + i);
      alg.emit_when(is_and, r + a * b);
      alg.emit_when(is_xor, r + a + b);
      alg.emit_when(is_not, r + a + alg.one());
    }
  }

  // a < b exactly when a - b borrows from beyond its top bit.
  template <RowAlgebra A>
  void require_comparison(A& alg) const {
    const auto is_ltu = alg.gate(selector(alg, IntOp::Ltu));
    alg.emit_when(is_ltu, alg.cell(columns.res_bits) + alg.cell(columns.aux_bits + columns.bit_width - 1));
    for (std::size_t i = 1; i < columns.bit_width; ++i) alg.emit_when(is_ltu, alg.cell(columns.res_bits + i));
  }
};

}  // namespace zorvek
