// The constraints of the NTT chiplet, the same for every schedule. What a row proves follows from its fixed columns;
// with w the twiddle, and all modulo q:
//
//   row                   x        y       t         a             coef_out   coef_out2
//   forward butterfly     w        b       w b       coef_a        a + t      a - t
//   inverse butterfly     w        a - b   b         coef_a        a + b      w (a - b)
//   scaling, addition     w        b       w b       coef_a        a +- t
//   multiply-accumulate   coef_a   b       x b       a register    a +- t
//
// The outputs are below q. That the inputs are is the concern of the table that produces them.
#pragma once

#include <cstddef>

#include "chiplets/ntt/layout.h"
#include "chiplets/pqc/gadgets.h"

namespace zorvek {

struct NttText : NttLayout {
  using NttLayout::NttLayout;

  template <RowAlgebra A>
  void constraints(A& a) const {
    gadget_constraints(a);
    row_constraints(a);
  }

 private:
  template <Algebra A>
  void gadget_constraints(A& a) const {
    mod_add(a, coef_a_bits, addend_bits, sum_bits, sum_add, modulus.q);
    mod_add(a, diff_bits, addend_bits, coef_a_bits, diff_add, modulus.q);
    range_check(a, diff_bits, diff_bound_bits, modulus.q);
    mul_unit_constraints(a, mul_x_bits, mul_y_bits, mul_unit, modulus);
  }

  template <RowAlgebra A>
  void row_constraints(A& a) const {
    select_operands(a);

    const auto input = a.cell(coef_a);
    const auto mac_input = a.cell(mac) * input;
    a.emit(a.cell(coef_b) + pack_bits(a, coef_b_bits));
    a.emit(pack_bits(a, mul_x_bits) + a.cell(twiddle) + mac_input);
    a.emit(pack_bits(a, coef_a_bits) + input + mac_input + selected_register(a, reg_read, registers), "ntt_acc");
    a.emit(a.cell(scale_zero) * input, "ntt_scale_zero");

    const auto sum = pack_bits(a, sum_bits);
    const auto diff = pack_bits(a, diff_bits);
    a.emit(a.cell(coef_out) + sum + a.cell(subtract) * (sum + diff));
    a.emit(a.cell(coef_out2) + diff + a.cell(inverse) * (diff + pack_bits(a, mul_unit.remainder)));

    a.emit(a.cell(copy_b) * (a.next(coef_b) + a.cell(coef_b)), "ntt_copy");
    if (registers.len > 0) {
      const auto step = a.gate(a.cell(reg_enable));
      for (std::size_t j = 0; j < registers.len; ++j) {
        a.emit_when(step, register_update(a, registers.start + j, reg_write.start + j, coef_out), "ntt_register");
      }
    }
    require_zero_bits(a, padding_bits);
  }

  // (t, y) is (remainder, b), or on an inverse row (b, diff).
  template <RowAlgebra A>
  void select_operands(A& a) const {
    const auto is_inverse = a.gate(a.cell(inverse));
    for (std::size_t i = 0; i < modulus.coef_bits; ++i) {
      const auto b = a.cell(coef_b_bits.start + i);
      const auto remainder = a.cell(mul_unit.remainder.start + i);
      a.emit_plus_when(a.cell(addend_bits.start + i) + remainder, is_inverse, b + remainder);
      a.emit_plus_when(a.cell(mul_y_bits.start + i) + b, is_inverse, a.cell(diff_bits.start + i) + b);
    }
  }
};

}  // namespace zorvek
