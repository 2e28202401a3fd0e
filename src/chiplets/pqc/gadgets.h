// Arithmetic on unsigned integers that are held as runs of bit columns (gadget_layout.h), as constraints over an
// algebra. On bits, + is XOR, * is AND and 1 + x is NOT. The gadgets take it for granted that the cells are bits.
//
// Kernels evaluate these polynomials where the cells are not bits, so c * c is not c: nothing here may be simplified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "chiplets/algebra.h"
#include "chiplets/pqc/gadget_layout.h"

namespace zorvek {

// Bit j of run * 2^shift.
template <Algebra A>
ValueOf<A> bit_or(A& a, const ValueOf<A>& zero, ColRange run, std::size_t j, std::size_t shift = 0) {
  return j >= shift && j - shift < run.len ? a.cell(run.start + j - shift) : zero;
}

// x plus the carry (or borrow) into position i; carries[i] is the one out of it.
template <Algebra A>
ValueOf<A> plus_carry(A& a, const ValueOf<A>& x, ColRange carries, std::size_t i) {
  return i == 0 ? x : x + a.cell(carries.start + i - 1);
}

// The carry out of position i, where the summands have the bits x and y.
template <Algebra A>
ValueOf<A> carry_expr(A& a, const ValueOf<A>& x, const ValueOf<A>& y, ColRange carries, std::size_t i) {
  return i == 0 ? x * y : carry_out(x, y, a.cell(carries.start + i - 1));
}

// x - y borrows where (NOT x) + y carries.
template <Algebra A>
ValueOf<A> borrow_expr(A& a, const ValueOf<A>& x, const ValueOf<A>& y, ColRange borrows, std::size_t i) {
  return carry_expr(a, a.one() + x, y, borrows, i);
}

// value < bound: the subtraction (bound - 1) - value has `borrows`, and none out of its top bit. One root a bit.
template <Algebra A>
void range_check(A& a, ColRange value, ColRange borrows, std::uint64_t bound) {
  for (std::size_t i = 0; i < value.len; ++i) {
    const auto limit = (((bound - 1) >> i) & 1) != 0 ? a.one() : a.zero();
    const auto borrow = borrow_expr(a, limit, a.cell(value.start + i), borrows, i);
    a.emit(i + 1 < value.len ? a.cell(borrows.start + i) + borrow : borrow);
  }
}

// result = x +- y modulo 2^carries.len, where x(j) and y(j) give the operands' bits. Two roots a bit.
template <Algebra A, class X, class Y>
void chain(A& a, const ValueOf<A>& zero, X x, Y y, ColRange result, ColRange carries, bool subtract = false) {
  for (std::size_t j = 0; j < carries.len; ++j) {
    const ValueOf<A> x_j = x(j);
    const ValueOf<A> y_j = y(j);
    a.emit(plus_carry(a, bit_or(a, zero, result, j) + x_j + y_j, carries, j));
    a.emit(a.cell(carries.start + j) + carry_expr(a, subtract ? a.one() + x_j : x_j, y_j, carries, j));
  }
}

// result = x + y - reduce * q and result < q; for x, y < q that is (x + y) mod q. Four roots a bit, and one more.
template <Algebra A>
void mod_add(A& a, ColRange x, ColRange y, ColRange result, const ModAddBits& bits, std::uint32_t q) {
  const std::size_t n = x.len;
  const auto zero = a.zero();
  for (std::size_t i = 0; i < n; ++i) {
    a.emit(a.cell(bits.carry.start + i) + carry_expr(a, a.cell(x.start + i), a.cell(y.start + i), bits.carry, i));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto sum = plus_carry(a, a.cell(x.start + i) + a.cell(y.start + i), bits.carry, i);
    const auto subtrahend = ((q >> i) & 1) != 0 ? a.cell(bits.reduce) : zero;
    a.emit(plus_carry(a, a.cell(result.start + i) + sum + subtrahend, bits.borrow, i));
    a.emit(a.cell(bits.borrow.start + i) + borrow_expr(a, sum, subtrahend, bits.borrow, i));
  }
  // The overflow of the sum and the underflow of the difference cancel.
  a.emit(a.cell(bits.carry.start + n - 1) + a.cell(bits.borrow.start + n - 1));
  range_check(a, result, bits.bound_borrows, q);
}

// product = x * y. Its carry roots have degree 3, all others here at most 2.
template <Algebra A>
void schoolbook_mul(A& a, ColRange x, ColRange y, ColRange product, const SchoolbookMulBits& bits) {
  for (std::size_t i = 0; i < x.len; ++i) a.emit(a.cell(bits.pp0.start + i) + a.cell(y.start) * a.cell(x.start + i));
  const auto zero = a.zero();
  ColRange previous = bits.pp0;
  for (std::size_t d = 1; d < y.len; ++d) {
    const auto running_sum = [&](std::size_t j) { return bit_or(a, zero, previous, j); };
    const auto partial_product = [&](std::size_t j) {
      return j >= d && j - d < x.len ? a.cell(y.start + d) * a.cell(x.start + j - d) : zero;
    };
    const ColRange target = d + 1 < y.len ? bits.sums[d - 1] : product;
    chain(a, zero, running_sum, partial_product, target, bits.carries[d - 1]);
    previous = target;
  }
}

// bits.result_bits = quotient * q, as the sum of +-quotient * 2^position over the digits of q.
template <Algebra A>
void mul_const(A& a, ColRange quotient, const ModReductionBits& bits, const std::vector<NafDigit>& digits) {
  const auto zero = a.zero();
  ColRange previous = quotient;
  for (std::size_t k = 1; k < digits.size(); ++k) {
    const std::size_t shift = k == 1 ? digits[0].position : 0;
    const auto running_sum = [&](std::size_t j) { return bit_or(a, zero, previous, j, shift); };
    const auto term = [&](std::size_t j) { return bit_or(a, zero, quotient, j, digits[k].position); };
    const ColRange target = k + 1 < digits.size() ? bits.scratch_results[k - 1] : bits.result_bits;
    chain(a, zero, running_sum, term, target, bits.scratch_carries[k - 1], digits[k].negative);
    previous = target;
  }
}

// value = quotient * q + remainder, without overflow, and remainder < q.
template <Algebra A>
void mod_reduction(A& a, ColRange value, ColRange quotient, ColRange remainder, const ModReductionBits& bits,
                   const Modulus& modulus) {
  mul_const(a, quotient, bits, modulus.digits);
  const auto zero = a.zero();
  const auto multiple = [&](std::size_t j) { return bit_or(a, zero, bits.result_bits, j); };
  const auto rest = [&](std::size_t j) { return bit_or(a, zero, remainder, j); };
  chain(a, zero, multiple, rest, value, bits.add_carry_bits);
  a.emit(a.cell(bits.add_carry_bits.start + bits.add_carry_bits.len - 1));
  range_check(a, remainder, bits.bound_borrows, modulus.q);
}

// unit.remainder = x * y mod q: 635 roots for q = 3329.
template <Algebra A>
void mul_unit_constraints(A& a, ColRange x, ColRange y, const MulUnitLayout& unit, const Modulus& modulus) {
  schoolbook_mul(a, x, y, unit.product, unit.mul);
  mod_reduction(a, unit.product, unit.quotient, unit.remainder, unit.reduction, modulus);
}

template <Algebra A>
void require_zero_bits(A& a, ColRange run) {
  for (std::size_t i = 0; i < run.len; ++i) a.emit(a.cell(run.start + i));
}

// The word whose tower coordinates are a run of at most 32 bits.
template <RowAlgebra A>
ValueOf<A> pack_bits(A& a, ColRange run) {
  Bits<A, 32> bits;
  for (std::size_t i = 0; i < run.len; ++i) bits[i] = a.cell(run.start + i);
  return a.pack(std::span(bits).first(run.len));
}

// sum_j selectors[j] * registers[j].
template <RowAlgebra A>
ValueOf<A> selected_register(A& a, ColRange selectors, ColRange registers) {
  auto total = a.zero();
  for (std::size_t j = 0; j < registers.len; ++j) {
    total = total + a.cell(selectors.start + j) * a.cell(registers.start + j);
  }
  return total;
}

// Zero when the register's next row holds `value` if `write` is set, and else what it holds now.
template <RowAlgebra A>
ValueOf<A> register_update(A& a, std::size_t reg, std::size_t write, std::size_t value) {
  return a.next(reg) + a.cell(reg) + a.cell(write) * (a.cell(value) + a.cell(reg));
}

}  // namespace zorvek
