// The 64 x 64 bit transpose, in two passes of eight registers.
//
// Bit (r, c) starts in vector (r5 r4 r3 r2 r1), at byte (r0 c5 c4 c3) and bit (c2 c1 c0). Interleaving two vectors
// trades a bit of the vector index for a bit of the byte index, and `transpose_bits_8x8` trades three bits of the
// vector index for the bit index.
#include "field/transpose.h"

namespace zorvek {

void transpose_bits_64x64(const void* source, void* target) {
  const auto* in = static_cast<const std::byte*>(source);
  auto* out = static_cast<std::byte*>(target);

  // To group (c5 c4), vector (r2 r1 r0), byte (c3 r5 r4 r3).
  std::array<std::array<V128, 8>, 4> groups;
#pragma GCC unroll 4
  for (std::size_t r21 = 0; r21 < 4; ++r21) {
    std::array<V128, 8> rows;
#pragma GCC unroll 8
    for (std::size_t r543 = 0; r543 < 8; ++r543) rows[r543] = V128::load(in + 16 * (4 * r543 + r21));
    shuffle_lanes<8, 3>(rows);  // now indexed by (r0 c5 c4)
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) groups[i % 4][2 * r21 + i / 4] = rows[i];
  }

  // To vector (c5 c4 c3 c2 c1), byte (c0 r5 r4 r3), bit (r2 r1 r0).
#pragma GCC unroll 4
  for (std::size_t c54 = 0; c54 < 4; ++c54) {
    std::array<V128, 8> columns = groups[c54];
    transpose_bits_8x8(columns);  // now indexed by (c2 c1 c0)
#pragma GCC unroll 4
    for (std::size_t c21 = 0; c21 < 4; ++c21) {
      interleave_low<64>(columns[2 * c21], columns[2 * c21 + 1]).store(out + 16 * (8 * c54 + c21));
      interleave_high<64>(columns[2 * c21], columns[2 * c21 + 1]).store(out + 16 * (8 * c54 + 4 + c21));
    }
  }
}

void transpose_bits_64x64(std::span<std::uint64_t, 64> block) { transpose_bits_64x64(block.data(), block.data()); }

}  // namespace zorvek
