// Integer arithmetic in a binary field. The exponential form of an integer x is [x] = g^x, for a generator g of the
// multiplicative group of B128. So [x][y] = [x + y] and [x]^y = [x y], and [x] = [y] proves x = y when both are below
// 2^128 - 1.
//
// An exponent chain raises h to the integer with the bits b_0, b_1, ..., two bits a column:
//
//   o_k = o_(k-1) (1 + b_2k s_2k) (1 + b_(2k+1) s_(2k+1)),   o_(-1) = 1,
//
// where s_i = h^(2^i) + 1 is the step of bit i: its factor is h^(2^i) when the bit is set, and 1 when it is not.
#pragma once

#include <array>
#include <cstddef>

#include "chiplets/algebra.h"
#include "field/tower.h"

namespace zorvek {

// g, in tower coordinates: the first of X4 + 0, X4 + 1, X4 + 2, ... that generates the group.
inline constexpr TowerB128 EXP_FORM_GENERATOR{{2, 1}};

// The steps g^(2^i) + 1.
const std::array<Constant, B128::BITS>& generator_steps();

template <RowAlgebra A>
ValueOf<A> step_factor(A& a, const ValueOf<A>& bit, const ValueOf<A>& step) {
  return a.one() + bit * step;
}

// A chain of `length` columns. output(k), bit(i) and step(i) give o_k, b_i and s_i. The bits are not checked: they are
// those of expanded words.
template <RowAlgebra A, class Output, class Bit, class Step>
void add_exp_chain_constraints(A& a, std::size_t length, Output output, Bit bit, Step step) {
  const auto factor = [&](std::size_t i) { return step_factor(a, bit(i), step(i)); };
  ValueOf<A> previous = a.one();
  for (std::size_t k = 0; k < length; ++k) {
    const ValueOf<A> current = output(k);
    a.emit(current + previous * factor(2 * k) * factor(2 * k + 1));
    previous = current;
  }
}

}  // namespace zorvek
