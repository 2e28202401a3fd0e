// The constraints of the Keccak chiplet: where `round_active` is one, the next row A' is one round of this row A.
//
//   theta     C[x][z] = sum_y A[x][y][z],   T[x][y][z] = A[x][y][z] + C[x - 1][z] + C[x + 1][z - 1]
//   rho, pi   B[x][y][z] = T[a][x][z - rho[a][x]],   a = x + 3 y
//   chi       A'[x][y][z] = B[x][y][z] + B[x + 2][y][z] + B[x + 1][y][z] B[x + 2][y][z]
//   iota      and in lane (0, 0), plus the selectors of the rounds whose constant has bit z
//
// Root 320 x + 64 y + z is that of A'[x][y][z].
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "chiplets/algebra.h"
#include "chiplets/keccak/layout.h"

namespace zorvek {

// Of an algebra it takes `cell`, `next`, `sum`, one `gate` and `emit_when`, and it multiplies only linear values.
struct KeccakText {
  template <class A>
  void constraints(A& a) const {
    const auto active = a.gate(a.cell(KeccakColumns::ROUND_ACTIVE));
    Bits<A, KECCAK_STATE_BITS> state;
    for (std::size_t column = 0; column < state.size(); ++column) state[column] = a.cell(column);
    theta(a, state);

    for (std::size_t x = 0; x < 5; ++x) {
      for (std::size_t y = 0; y < 5; ++y) {
        const std::array lanes{moved_lane(x, y), moved_lane(x + 1, y), moved_lane(x + 2, y)};
        for (std::size_t z = 0; z < KECCAK_LANE_BITS; ++z) {
          const ValueOf<A>& b0 = state[lanes[0].bit(z)];
          const ValueOf<A>& b1 = state[lanes[1].bit(z)];
          const ValueOf<A>& b2 = state[lanes[2].bit(z)];
          const ValueOf<A> chi = a.sum(std::array{b0, b2, b1 * b2});
          const ValueOf<A> next = a.next(KeccakColumns::state_bit(x, y, z));
          const bool has_iota = x == 0 && y == 0 && ((IOTA_BITS >> z) & 1) != 0;
          a.emit_when(active, has_iota ? a.sum(std::array{next, chi, iota(a, z)}) : next + chi);
        }
      }
    }
  }

 private:
  // The bits that some round constant has.
  static constexpr std::uint64_t IOTA_BITS = [] {
    std::uint64_t bits = 0;
    for (const std::uint64_t constant : KECCAK_ROUND_CONSTANTS) bits |= constant;
    return bits;
  }();

  // Where a lane of B lies in T.
  struct MovedLane {
    std::size_t first;
    std::size_t rotation;

    [[nodiscard]] std::size_t bit(std::size_t z) const { return first + (z - rotation) % KECCAK_LANE_BITS; }
  };

  static MovedLane moved_lane(std::size_t x, std::size_t y) {
    const std::size_t a = (x + 3 * y) % 5;
    return {.first = KeccakColumns::state_bit(a, x, 0), .rotation = KECCAK_RHO_OFFSETS[5 * a + x % 5]};
  }

  template <class A>
  static void theta(A& a, Bits<A, KECCAK_STATE_BITS>& state) {
    std::array<Bits<A, KECCAK_LANE_BITS>, 5> parity;
    for (std::size_t x = 0; x < 5; ++x) {
      for (std::size_t z = 0; z < KECCAK_LANE_BITS; ++z) {
        const auto bit = [&](std::size_t y) -> const ValueOf<A>& { return state[KeccakColumns::state_bit(x, y, z)]; };
        parity[x][z] = a.sum(std::array{bit(0), bit(1), bit(2), bit(3), bit(4)});
      }
    }
    for (std::size_t x = 0; x < 5; ++x) {
      const Bits<A, KECCAK_LANE_BITS>& left = parity[(x + 4) % 5];
      const Bits<A, KECCAK_LANE_BITS>& right = parity[(x + 1) % 5];
      for (std::size_t y = 0; y < 5; ++y) {
        for (std::size_t z = 0; z < KECCAK_LANE_BITS; ++z) {
          ValueOf<A>& bit = state[KeccakColumns::state_bit(x, y, z)];
          bit = a.sum(std::array{bit, left[z], right[(z - 1) % KECCAK_LANE_BITS]});
        }
      }
    }
  }

  template <class A>
  static ValueOf<A> iota(A& a, std::size_t z) {
    Bits<A, KECCAK_ROUNDS> selectors;
    std::size_t count = 0;
    for (std::size_t round = 0; round < KECCAK_ROUNDS; ++round) {
      if (((KECCAK_ROUND_CONSTANTS[round] >> z) & 1) == 0) continue;
      selectors[count++] = a.cell(KeccakColumns::ROUND_BITS + round);
    }
    return a.sum(std::span<const ValueOf<A>>(selectors).first(count));
  }
};

}  // namespace zorvek
