// The constraints of the polynomial-arithmetic chiplet, the same for every product with that many outputs. The rows of
// one output are apart, so each output's sum waits in a register for its next term.
//
// The outputs are below q. That the inputs are is the concern of the table that produces them.
#pragma once

#include <cstddef>
#include <utility>

#include "chiplets/poly_arith/layout.h"
#include "chiplets/pqc/gadgets.h"

namespace zorvek {

struct PolyArithText : PolyArithLayout {
  using PolyArithLayout::PolyArithLayout;

  template <RowAlgebra A>
  void constraints(A& a) const {
    gadget_constraints(a);
    row_constraints(a);
  }

 private:
  template <Algebra A>
  void gadget_constraints(A& a) const {
    mul_unit_constraints(a, a0_bits, b0_bits, products[0], modulus);
    mul_unit_constraints(a, a1_bits, b1_bits, products[1], modulus);
    mul_unit_constraints(a, products[1].remainder, gamma_bits, products[2], modulus);
    mul_unit_constraints(a, a0_bits, b1_bits, products[3], modulus);
    mul_unit_constraints(a, a1_bits, b0_bits, products[4], modulus);

    const auto add = [&](ColRange sum, const MulUnitLayout& term, const ModAddLayout& out) {
      mod_add(a, sum, term.remainder, out.result_bits, out.bits, modulus.q);
    };
    add(acc0_in_bits, products[0], mod_adds[0]);
    add(mod_adds[0].result_bits, products[2], mod_adds[1]);
    add(acc1_in_bits, products[3], mod_adds[2]);
    add(mod_adds[2].result_bits, products[4], mod_adds[3]);
  }

  template <RowAlgebra A>
  void row_constraints(A& a) const {
    for (const auto& [bits, word] : packed_values()) a.emit(pack_bits(a, bits) + a.cell(word), "poly_arith_pack");

    // The accumulator is a register, or zero for the first term; a seed comes from the bus.
    for (const auto& [acc_in, reg] : {std::pair(acc0_in, reg0), std::pair(acc1_in, reg1)}) {
      const auto input = a.cell(acc_in);
      a.emit(input + a.cell(first_term) * input + selected_register(a, acc_sel, reg), "poly_arith_acc");
    }

    for (const std::size_t b : {b0, b1}) a.emit(a.cell(not_last_output) * (a.next(b) + a.cell(b)), "poly_arith_copy");

    const auto step = a.gate(a.cell(transition));
    for (std::size_t o = 0; o < output_count(); ++o) {
      a.emit_when(step, register_update(a, reg0.start + o, out_sel.start + o, acc0_out), "poly_arith_reg");
      a.emit_when(step, register_update(a, reg1.start + o, out_sel.start + o, acc1_out), "poly_arith_reg");
    }

    const auto inactive = a.gate(a.one() + a.cell(active));
    for (const std::size_t input : {a0, a1, b0, b1}) a.emit_when(inactive, a.cell(input), {});
    for (std::size_t o = 0; o < output_count(); ++o) {
      a.emit_when(inactive, a.cell(reg0.start + o), {});
      a.emit_when(inactive, a.cell(reg1.start + o), {});
    }
    require_zero_bits(a, padding_bits);
  }
};

}  // namespace zorvek
