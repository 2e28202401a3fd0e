// The 3684 constraints of the modexp chiplet, in the notation of layout.h and exp_form.h.
//
// No exponent reaches 2^128 - 1: a limb position sums at most 32 products of a chunk and a limb, which is below 2^101,
// and a carry is below 2^70. So every equation between exponential forms here holds between integers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chiplets/algebra.h"
#include "chiplets/modexp/exp_form.h"
#include "chiplets/modexp/layout.h"

namespace zorvek {
namespace modexp {

// The constraints of one row, over one algebra.
template <RowAlgebra A>
class RowRules {
 public:
  explicit RowRules(A& a)
      : a_(a),
        block_end_(a.cell(c_.block_end)),
        in_block_(a.one() + block_end_),
        at_block_end_(a.gate(block_end_)),
        inside_block_(a.gate(in_block_)) {}

  void require_all() {
    require_small_carries();
    require_operands();
    require_selected_limbs();
    require_product(c_.mul, {a_.one(), a_.one()});
    require_product(c_.quot, {window_form(WINDOW_RESULT), window_form(WINDOW_RESULT + 1)});
    for (std::size_t x = 0; x < DIGITS; ++x) require_form(c_.digit_pow[x], c_.digit_words.bits(x));
    for (std::size_t w = 0; w < WINDOW_WORDS; ++w) require_form(c_.window_pow[w], c_.window.bits(w));
    require_reduced_result();
  }

 private:
  using Value = ValueOf<A>;
  using Gate = typename A::Gate;

  static constexpr std::size_t LIMB_CHAIN = LIMB_BITS / 2;

  Value cell(const ColRange& group, std::size_t i) { return a_.cell(group.start + i); }
  Value next(const ColRange& group, std::size_t i) { return a_.next(group.start + i); }
  Value last(const ColRange& group) { return cell(group, group.len - 1); }
  Value window_form(std::size_t word) { return last(c_.window_pow[word]); }
  Value generator_step(std::size_t i) { return a_.constant(steps_[i]); }
  void emit_when(Gate gate, const Value& value) { a_.emit_when(gate, value, {}); }

  // `chain` ends in the exponential form of the integer with these bits.
  void require_form(const ColRange& chain, const ColRange& bits) {
    add_exp_chain_constraints(
        a_, chain.len, [&](std::size_t k) { return cell(chain, k); }, [&](std::size_t i) { return cell(bits, i); },
        [&](std::size_t i) { return generator_step(i); });
  }

  void require_small_carries() {
    require_boolean(a_, a_.cell(c_.carry_in));
    require_boolean(a_, a_.cell(c_.carry_mid));
    const ColRange top_bits = c_.carry_hi.all_bits();
    for (std::size_t i = CARRIES * CARRY_HI_BITS; i < top_bits.len; ++i) a_.emit(cell(top_bits, i));
  }

  // The base and n never change, and a, b, r and s not within a block. A block hands r on as the next a and b, except
  // that `load_base` makes a the base.
  void require_operands() {
    const Gate handover = a_.gate(a_.cell(c_.handover));
    const Gate first_row = a_.gate(a_.cell(c_.first_row));
    const Value load_base = a_.cell(c_.load_base);
    for (std::size_t i = 0; i < LIMBS; ++i) {
      const auto change = [&](const ColRange& number) { return next(number, i) + cell(number, i); };
      a_.emit(change(c_.base));
      a_.emit(change(c_.modulus_limbs));
      for (const ColRange& number : {c_.multiplier, c_.multiplicand_limbs, c_.result, c_.slack}) {
        emit_when(inside_block_, change(number));
      }
      const Value base = cell(c_.base, i);
      const Value result = cell(c_.result, i);
      emit_when(handover, next(c_.multiplier, i) + result);
      emit_when(handover, next(c_.multiplicand_limbs, i) + result + load_base * (result + base));
      emit_when(first_row, cell(c_.multiplier, i) + base);
      emit_when(first_row, cell(c_.multiplicand_limbs, i) + base);
    }
  }

  // On row j of a block, `word` is limbs(2j).
  template <class Limbs>
  void require_selected(const Value& word, Limbs limbs) {
    Value selected = cell(c_.pos, 0) * limbs(0);
    for (std::size_t j = 1; j < BLOCK_ROWS; ++j) selected = selected + cell(c_.pos, j) * limbs(2 * j);
    a_.emit(word + selected);
  }

  // The chunk of q needs no such rule: q is nothing but its chunks.
  void require_selected_limbs() {
    static const Constant upper_limb(std::uint64_t{1} << LIMB_BITS);
    require_selected(cell(c_.chunk_words, 0), [&](std::size_t i) {
      return cell(c_.multiplier, i) + a_.constant(upper_limb) * cell(c_.multiplier, i + 1);
    });
    const std::array numbers{c_.result, c_.slack, c_.modulus_limbs};
    for (std::size_t w = 0; w < WINDOW_WORDS; ++w) {
      require_selected(cell(c_.window_limbs, w), [&](std::size_t i) { return cell(numbers[w / 2], i + w % 2); });
    }
  }

  // The lane's product, with `addends` at the row's two low positions, has the digits `digit_words`.
  void require_product(const ModexpLane& lane, const std::array<Value, 2>& addends) {
    require_form(lane.pow, lane.chunk_bits);
    require_partial_products(lane);
    require_position_sums(lane);
    require_carry_links(lane);
    for (std::size_t digit = 0; digit < DIGITS; ++digit) require_carry_forms(lane, digit);

    // The sum at a position + the carry in = the digit + 2^32 (the carry out).
    const auto split = [&](std::size_t digit) {
      return last(c_.digit_pow[digit]) * last(c_.carry_shift[lane.carry_index[digit]]);
    };
    a_.emit(cell(lane.acc, 0) * a_.cell(lane.low_carry_in) * addends[0] + split(0));
    a_.emit(cell(lane.acc, 1) * a_.cell(lane.carry_out[0]) * addends[1] + split(1));
    a_.emit(cell(lane.high, 0) * a_.cell(lane.high_carry_in) + split(2));
    a_.emit(cell(lane.high, 1) * a_.cell(lane.carry_out[2]) + split(3));
  }

  // Chains that raise [chunk] to each limb. These are two thirds of the kernel's products.
  [[gnu::flatten]] void require_partial_products(const ModexpLane& lane) {
    Bits<A, LIMB_BITS> steps;
    Value power = last(lane.pow);
    steps[0] = power + a_.one();
    for (std::size_t i = 1; i < LIMB_BITS; ++i) {
      a_.emit(cell(lane.sq, i - 1) + power * power);
      power = cell(lane.sq, i - 1);
      steps[i] = power + a_.one();
    }
    for (std::size_t limb = 0; limb < LIMBS; ++limb) {
      add_exp_chain_constraints(
          a_, LIMB_CHAIN, [&](std::size_t k) { return cell(lane.pp, limb * LIMB_CHAIN + k); },
          [&](std::size_t i) { return cell(lane.limb_bits, limb * LIMB_BITS + i); },
          [&](std::size_t i) { return steps[i]; });
    }
  }

  // Both lists move down two positions a row, and `acc` takes in the new row's partial products. After a block, what
  // is left of `acc` becomes `high`, and `acc` starts again from [0] = 1.
  void require_position_sums(const ModexpLane& lane) {
    for (std::size_t i = 0; i < LIMBS; ++i) {
      Value kept = a_.one();
      Value high = a_.one();
      if (i + 2 < LIMBS) {
        kept = in_block_ * cell(lane.acc, i + 2) + block_end_;
        high = in_block_ * cell(lane.high, i + 2) + block_end_ * cell(lane.acc, i + 2);
      }
      a_.emit(next(lane.acc, i) + kept * next(lane.pp, (i + 1) * LIMB_CHAIN - 1));
      a_.emit(next(lane.high, i) + high);
    }
  }

  // Carries pass from row to row. The low half starts with none and passes its last to the high half, which must end
  // with none.
  void require_carry_links(const ModexpLane& lane) {
    const Value low_out = a_.cell(lane.carry_out[1]);
    const Value high_out = a_.cell(lane.carry_out[3]);
    emit_when(inside_block_, a_.next(lane.low_carry_in) + low_out);
    emit_when(at_block_end_, a_.next(lane.high_carry_in) + low_out);
    emit_when(at_block_end_, a_.next(lane.low_carry_in) + a_.one());
    emit_when(inside_block_, a_.next(lane.high_carry_in) + high_out);
    emit_when(at_block_end_, high_out + a_.one());
  }

  // [carry] from the carry's 70 bits, and from that [2^32 carry] by 16 fourth powers.
  void require_carry_forms(const ModexpLane& lane, std::size_t digit) {
    const std::size_t index = lane.carry_index[digit];
    const ColRange& chain = c_.carry_pow[index];
    const ColRange low_bits = c_.carry_lo.bits(index);
    const ColRange high_bits{c_.carry_hi.virtual_start + index * CARRY_HI_BITS, CARRY_HI_BITS};
    Value form = a_.cell(lane.carry_out[digit]);
    add_exp_chain_constraints(
        a_, chain.len + 1, [&](std::size_t k) { return k < chain.len ? cell(chain, k) : form; },
        [&](std::size_t i) { return i < low_bits.len ? cell(low_bits, i) : cell(high_bits, i - low_bits.len); },
        [&](std::size_t i) { return generator_step(i); });

    for (std::size_t m = 0; m < c_.carry_shift[index].len; ++m) {
      const Value squared = form * form;
      form = cell(c_.carry_shift[index], m);
      a_.emit(form + squared * squared);
    }
  }

  // r + s + 1 = n, two limbs a row, so that r < n. The 1 is the carry into a block, and none may leave it.
  void require_reduced_result() {
    const auto require_limb = [&](std::size_t i, const Value& carry_in, const Value& carry_out) {
      a_.emit(window_form(WINDOW_RESULT + i) * window_form(WINDOW_SLACK + i) *
                  step_factor(a_, carry_in, generator_step(0)) +
              window_form(WINDOW_MODULUS + i) * step_factor(a_, carry_out, generator_step(LIMB_BITS)));
    };
    require_limb(0, a_.cell(c_.carry_in), a_.cell(c_.carry_mid));
    require_limb(1, a_.cell(c_.carry_mid), in_block_ * a_.next(c_.carry_in));
    emit_when(at_block_end_, a_.next(c_.carry_in) + a_.one());
  }

  A& a_;
  const ModexpColumns& c_ = modexp_columns();
  const std::array<Constant, B128::BITS>& steps_ = generator_steps();
  Value block_end_;
  Value in_block_;  // 1 + block_end: the next row is in this block
  Gate at_block_end_;
  Gate inside_block_;
};

}  // namespace modexp

struct ModexpText {
  template <RowAlgebra A>
  void constraints(A& a) const {
    modexp::RowRules<A>(a).require_all();
  }
};

}  // namespace zorvek
