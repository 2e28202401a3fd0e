// The constraints of the SHA-256 chiplet, all of degree at most 2, in the notation of FIPS 180-4.
//
// Each round of a row has 15 groups of 32 roots, one root a bit, which hold on every row. A sum of words is not stored,
// only its carries: its bits are linear in those and in the operands. Then 40 roots on whole words link the rows of a
// block.
#pragma once

#include <cstddef>

#include "chiplets/algebra.h"
#include "chiplets/sha256/layout.h"

namespace zorvek {

// Arithmetic on words of 32 bits.
template <Algebra A>
class Sha256Gadgets {
 public:
  using Word = Bits<A, SHA256_WORD_BITS>;

  explicit Sha256Gadgets(A& algebra) : algebra_(algebra) {}

  Word read(const Sha256Word& word) { return cells<SHA256_WORD_BITS>(algebra_, word.bits); }
  Word read(const Packed& group, std::size_t i) { return cells<SHA256_WORD_BITS>(algebra_, group.bits(i).start); }

  void require_equal(const Word& x, const Word& y) {
    for (std::size_t i = 0; i < SHA256_WORD_BITS; ++i) algebra_.emit(x[i] + y[i]);
  }

  // x + y mod 2^32. Requires that carry[i] is the carry out of bit i.
  Word add(const Word& x, const Word& y, const Word& carry) {
    Word total;
    total[0] = x[0] + y[0];
    algebra_.emit(carry[0] + x[0] * y[0]);
    for (std::size_t i = 1; i < SHA256_WORD_BITS; ++i) {
      total[i] = sum(algebra_, x[i], y[i], carry[i - 1]);
      algebra_.emit(carry[i] + carry_out(x[i], y[i], carry[i - 1]));
    }
    return total;
  }

  // Requires ch = Ch(e, f, g).
  void require_choice(const Word& ch, const Word& e, const Word& f, const Word& g) {
    for (std::size_t i = 0; i < SHA256_WORD_BITS; ++i) algebra_.emit(ch[i] + (g[i] + e[i] * (f[i] + g[i])));
  }

  // Requires maj = Maj(a, b, c).
  void require_majority(const Word& maj, const Word& a, const Word& b, const Word& c) {
    for (std::size_t i = 0; i < SHA256_WORD_BITS; ++i) algebra_.emit(maj[i] + (b[i] + (a[i] + b[i]) * (b[i] + c[i])));
  }

  // ROTR^p(x) xor ROTR^q(x) xor ROTR^s(x).
  Word big_sigma(const Word& x, std::size_t p, std::size_t q, std::size_t s) {
    Word y;
    for (std::size_t i = 0; i < SHA256_WORD_BITS; ++i) y[i] = sum(algebra_, at(x, i + p), at(x, i + q), at(x, i + s));
    return y;
  }

  // ROTR^p(x) xor ROTR^q(x) xor SHR^s(x).
  Word small_sigma(const Word& x, std::size_t p, std::size_t q, std::size_t s) {
    Word y;
    for (std::size_t i = 0; i < SHA256_WORD_BITS; ++i) {
      y[i] =
          i + s < SHA256_WORD_BITS ? sum(algebra_, at(x, i + p), at(x, i + q), x[i + s]) : at(x, i + p) + at(x, i + q);
    }
    return y;
  }

 private:
  static const ValueOf<A>& at(const Word& x, std::size_t i) { return x[i % SHA256_WORD_BITS]; }

  A& algebra_;
};

struct Sha256Text {
  Sha256Layout layout;

  template <RowAlgebra A>
  void constraints(A& algebra) const {
    Sha256Gadgets<A> words(algebra);
    for (std::size_t j = 0; j < layout.rounds_per_row; ++j) {
      state_round(words, j);
      schedule_round(words, j);
    }
    links(algebra);
  }

 private:
  // T1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + W[t] and T2 = Sigma0(a) + Maj(a, b, c); the new e is d + T1, and the new
  // a is T1 + T2.
  template <class Gadgets>
  void state_round(Gadgets& words, std::size_t j) const {
    const auto variable = [&](std::size_t i) { return words.read(layout.variable(i, j)); };
    const auto carry = [&](std::size_t m) { return words.read(layout.carry, SHA256_ADDITIONS * j + m); };
    const auto a = variable(0), b = variable(1), c = variable(2), d = variable(3);
    const auto e = variable(4), f = variable(5), g = variable(6), h = variable(7);
    const auto ch = words.read(layout.ch, j), maj = words.read(layout.maj, j);

    words.require_choice(ch, e, f, g);
    words.require_majority(maj, a, b, c);
    const auto s1 = words.add(h, words.big_sigma(e, 6, 11, 25), carry(0));
    const auto s2 = words.add(s1, ch, carry(1));
    const auto s3 = words.add(s2, words.read(layout.round_k[j]), carry(2));
    const auto t1 = words.add(s3, words.read(layout.schedule(j)), carry(3));
    const auto t2 = words.add(words.big_sigma(a, 2, 13, 22), maj, carry(4));
    const auto new_e = words.add(d, t1, carry(5));
    const auto new_a = words.add(t1, t2, carry(6));
    words.require_equal(words.read(layout.new_e[j]), new_e);
    words.require_equal(words.read(layout.new_a[j]), new_a);
  }

  // W[t + 16] = sigma1(W[t + 14]) + W[t + 9] + sigma0(W[t + 1]) + W[t].
  template <class Gadgets>
  void schedule_round(Gadgets& words, std::size_t j) const {
    const auto w = [&](std::size_t i) { return words.read(layout.schedule(j + i)); };
    const auto carry = [&](std::size_t m) { return words.read(layout.carry, SHA256_ADDITIONS * j + m); };

    const auto u1 = words.add(words.small_sigma(w(14), 17, 19, 10), w(9), carry(7));
    const auto u2 = words.add(u1, words.small_sigma(w(1), 7, 18, 3), carry(8));
    const auto u3 = words.add(u2, w(0), carry(9));
    words.require_equal(w(16), u3);
  }

  // The next row starts from the state that this one ends with, and from its window moved on by r words. The output is
  // the same on all rows of a block, and is the state that the last one ends with.
  template <RowAlgebra A>
  void links(A& algebra) const {
    const std::size_t r = layout.rounds_per_row;
    const auto before_last = algebra.gate(algebra.cell(layout.row_before_last));
    const auto is_last = algebra.gate(algebra.cell(layout.row_is_last));
    for (std::size_t i = 0; i < SHA256_STATE_WORDS; ++i) {
      const auto end_state = algebra.cell(layout.variable(i, r).whole);
      const auto out = algebra.cell(layout.out.at(i));
      algebra.emit_when(before_last, algebra.next(layout.in[i].whole) + end_state);
      algebra.emit_when(before_last, algebra.next(layout.out.at(i)) + out);
      algebra.emit_when(is_last, out + end_state);
    }
    for (std::size_t i = 0; i < SHA256_BLOCK_WORDS; ++i) {
      const auto shifted = algebra.cell(layout.schedule(r + i).whole);
      algebra.emit_when(before_last, algebra.next(layout.msg[i].whole) + shifted);
    }
  }
};

}  // namespace zorvek
