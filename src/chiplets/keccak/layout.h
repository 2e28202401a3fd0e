// The table of the Keccak-f[1600] chiplet (FIPS 202). A permutation is a block of 25 rows: row r holds the state before
// round r, and row 24 the result. The state A[x][y][z] is stored as 25 lanes, bit z being tower coordinate z of lane
// x + 5 y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorvek {

inline constexpr std::size_t KECCAK_LANES = 25;
inline constexpr std::size_t KECCAK_LANE_BITS = 64;
inline constexpr std::size_t KECCAK_STATE_BITS = KECCAK_LANES * KECCAK_LANE_BITS;
inline constexpr std::size_t KECCAK_ROUNDS = 24;
inline constexpr std::size_t KECCAK_BLOCK_ROWS = KECCAK_ROUNDS + 1;

inline constexpr std::array<std::uint64_t, KECCAK_ROUNDS> KECCAK_ROUND_CONSTANTS{
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000, 0x000000000000808B,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008A, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000A, 0x000000008000808B, 0x800000000000008B, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};

// The rotation of lane (x, y) is entry 5 x + y.
inline constexpr std::array<std::size_t, KECCAK_LANES> KECCAK_RHO_OFFSETS{
    0, 36, 3, 41, 18, 1, 44, 10, 45, 2, 62, 6, 43, 15, 61, 28, 55, 25, 21, 56, 27, 20, 39, 8, 14};

// The physical columns that follow the 25 lanes (B64). All three are pinned.
struct KeccakWitnessColumns {
  static constexpr std::size_t ROUND_WORD = 25;    // B32: bit r alone on row r < 24 of a block
  static constexpr std::size_t ROUND_ACTIVE = 26;  // Bit: one on the rows 0 to 23
  static constexpr std::size_t BLOCK_IO = 27;      // Bit: one on the rows 0 and 24, which go on the bus
};

// The virtual columns.
struct KeccakColumns {
  // A[x][y][z], with x and y taken modulo 5 and z modulo 64.
  static constexpr std::size_t state_bit(std::size_t x, std::size_t y, std::size_t z) {
    return KECCAK_LANE_BITS * (x % 5 + 5 * (y % 5)) + z % KECCAK_LANE_BITS;
  }

  static constexpr std::size_t ROUND_BITS = 1600;  // the 32 bits of the round word
  static constexpr std::size_t LANES = 1632;       // the 25 lanes, whole
  static constexpr std::size_t ROUND_ACTIVE = 1657;
  static constexpr std::size_t BLOCK_IO = 1658;
};

}  // namespace zorvek
