/*
 * Builds the table of generator steps once, on first use, by repeated squaring.
 */
#include "chiplets/modexp/exp_form.h"

namespace zorvek {

const std::array<Constant, B128::BITS>& generator_steps() {
  static const auto steps = [] {
    std::array<Constant, B128::BITS> table;
    B128 power = from_tower(EXP_FORM_GENERATOR);
    for (Constant& step : table) {
      // The entries are g + 1, g^2 + 1, g^4 + 1 and so on.
      step = Constant(to_tower(B256(power + B128::one())));
      power = square(power);
    }
    return table;
  }();
  return steps;
}

}  // namespace zorvek
