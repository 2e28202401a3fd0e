/*
 * Fills the nibble tables of a B16 factor, with the low and high bytes of its products kept apart.
 */
#include "field/packed.h"

namespace zorvek {

LaneMultiplier<B16>::LaneMultiplier(B16 factor) {
  constexpr V128 NIBBLES_0_TO_7 = V128::from_words(0x0003000200010000, 0x0007000600050004);
  for (std::size_t k = 0; k < 4; ++k) {
    const PackedB16x8 nibbles{{shift_left<16>(NIBBLES_0_TO_7, static_cast<int>(4 * k))}};
    const V128 first = (factor * nibbles).vectors[0];
    // Products are linear, so entry 13 is entry 5 plus factor * (8 << 4k).
    const V128 second = first ^ splat<16>((factor * B16{static_cast<B16::Word>(8U << (4 * k))}).value);
    low_[k] = even_lanes<8>(first, second);
    high_[k] = odd_lanes<8>(first, second);
  }
}

}  // namespace zorvek
