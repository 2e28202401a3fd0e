// Arithmetic on runs of values of one field, B8 to B256, a packed word at a time. A run's length is a whole number of
// packed words; `out` may be one of the operands.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "base/bits.h"
#include "field/packed.h"
#include "field/tower.h"

namespace zorvek {

template <class F>
struct LaneRuns {
  static void add(std::span<F> out, const F* a) {
    for (std::size_t i = 0; i < out.size(); i += LANES) store_unaligned(&out[i], word(&out[i]) + word(a + i));
  }

  static void multiply(std::span<F> out, const F* a, const F* b) {
    for (std::size_t i = 0; i < out.size(); i += LANES) store_unaligned(&out[i], word(a + i) * word(b + i));
  }

  // out += coefficient * a.
  static void add_scaled(std::span<F> out, const F& coefficient, const F* a) {
    if (coefficient == F::one()) return add(out, a);
    const Multiplier multiplier(coefficient);
    for (std::size_t i = 0; i < out.size(); i += LANES) {
      store_unaligned(&out[i], word(&out[i]) + multiplier * word(a + i));
    }
  }

  // A value that is known to lie in F.
  static F narrow(const B256& value) {
    if constexpr (std::same_as<F, B256>) {
      return value;
    } else {
      return value.is_one() ? F::one() : narrow_to_lane<F>(value).value();
    }
  }

 private:
  template <class Field>
  struct Types {
    using Word = PackedLanes<Field>;
    using Multiplier = LaneMultiplier<Field>;
  };
  template <std::same_as<B256> Field>
  struct Types<Field> {
    using Word = B256;
    using Multiplier = B256Multiplier;
  };

  using Word = typename Types<F>::Word;
  using Multiplier = typename Types<F>::Multiplier;
  static constexpr std::size_t LANES = 8 * sizeof(Word) / F::BITS;

  static Word word(const F* values) { return load_unaligned<Word>(values); }
};

}  // namespace zorvek
