// The lane fields B8, B16, B32 and B64, in which witness cells are stored, and the one-bit cell `Bit`.
//
// Each lane field is GF(2)[x] modulo a polynomial of its own, and a value holds the coefficient of x^i in bit i. `lift`
// is its embedding into B128, and `embed` the embedding into a wider lane field that agrees with the lifts. The tower
// coordinates of a lane value (field/tower.h) are a plain unsigned word of the same width.
//
// Cells are witness data, so no function here branches on a cell or reads memory at an address that depends on one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "field/b128.h"
#include "field/b256.h"
#include "field/linear_map.h"
#include "platform/vector.h"

namespace zorvek {

// An element of GF(2), stored in a byte of which only the low bit counts.
struct Bit {
  static constexpr std::size_t BITS = 1;
  using Word = std::uint8_t;

  Word value;

  static constexpr Bit zero() { return {0}; }
  static constexpr Bit one() { return {1}; }
  constexpr bool is_zero() const { return (value & 1) == 0; }

  friend constexpr bool operator==(Bit a, Bit b) { return (a + b).is_zero(); }
  friend constexpr Bit operator+(Bit a, Bit b) { return {static_cast<Word>(a.value ^ b.value)}; }
  friend constexpr Bit operator*(Bit a, Bit b) { return {static_cast<Word>(a.value & b.value)}; }
  constexpr Bit& operator+=(Bit b) { return *this = *this + b; }
  constexpr Bit& operator*=(Bit b) { return *this = *this * b; }
};

// The field F = GF(2)[x] / (x^N + TAIL). `B32 a;` is uninitialised, `B32{}` is zero and `B32{2}` is x.
template <typename F, std::size_t N, std::uint8_t TAIL>
struct LaneElement {  // NOLINT(bugprone-crtp-constructor-accessibility): the fields must stay aggregates
  static constexpr std::size_t BITS = N;
  static constexpr std::uint8_t MODULUS_TAIL = TAIL;
  using Word = LaneWord<N>;
  using Tower = Word;

  Word value;

  static constexpr F zero() { return {0}; }
  static constexpr F one() { return {1}; }
  constexpr bool is_zero() const { return value == 0; }

  friend constexpr bool operator==(F a, F b) { return a.value == b.value; }
  friend constexpr F operator+(F a, F b) { return {gf2_sum(a.value, b.value)}; }
  friend constexpr F& operator+=(F& a, F b) { return a = a + b; }
};

struct B8 : LaneElement<B8, 8, 0x1B> {};     // x^8 + x^4 + x^3 + x + 1
struct B16 : LaneElement<B16, 16, 0x2B> {};  // x^16 + x^5 + x^3 + x + 1
struct B32 : LaneElement<B32, 32, 0x8D> {};  // x^32 + x^7 + x^3 + x^2 + 1
struct B64 : LaneElement<B64, 64, 0x1B> {};  // x^64 + x^4 + x^3 + x + 1

template <typename F>
concept WordField = std::same_as<F, B8> || std::same_as<F, B16> || std::same_as<F, B32> || std::same_as<F, B64>;

// A field that lane arithmetic and the additive transforms run in.
template <typename F>
concept LaneField = WordField<F> || std::same_as<F, B128>;

// What a column can store.
template <typename F>
concept CellType = LaneField<F> || std::same_as<F, Bit>;

namespace detail {

// low + high x^N in every lane, for the halves of a carry-less product. With q = high + (what high TAIL carries past
// x^N) the result is low + q TAIL, cut to N bits.
template <WordField F>
[[gnu::always_inline]] inline V128 reduce_lanes(V128 low, V128 high) {
  V128 q = high;
#pragma GCC unroll 8
  for (int tap = 2; tap < 8; ++tap) {  // the top bit of `high` is clear, so tap 1 carries nothing
    if (((F::MODULUS_TAIL >> tap) & 1) != 0) q ^= shift_right<F::BITS>(high, static_cast<int>(F::BITS) - tap);
  }
#pragma GCC unroll 8
  for (int tap = 0; tap < 8; ++tap) {
    if (((F::MODULUS_TAIL >> tap) & 1) != 0) low ^= shift_left<F::BITS>(q, tap);
  }
  return low;
}

// A map of F::BITS input bits to F::BITS output bits, applied with a mask a row and no look-up: the rows sit side by
// side in vector lanes, each beside the input bit it stands for. Lanes past the last row are zero.
template <WordField F>
struct LaneRowVectors {
  using Word = typename F::Word;
  static constexpr std::size_t LANES = 16 / sizeof(F);
  static constexpr std::size_t VECTORS = (F::BITS + LANES - 1) / LANES;

  alignas(16) std::array<std::array<Word, LANES>, VECTORS> rows;
  alignas(16) std::array<std::array<Word, LANES>, VECTORS> bits;

  constexpr explicit LaneRowVectors(const std::array<Word, F::BITS>& matrix) : rows{}, bits{} {
    for (std::size_t i = 0; i < F::BITS; ++i) {
      rows[i / LANES][i % LANES] = matrix[i];
      bits[i / LANES][i % LANES] = static_cast<Word>(Word{1} << i);
    }
  }

  [[gnu::always_inline]] Word operator()(Word value) const {
    const V128 spread = splat<F::BITS>(value);
    V128 image{};
#pragma GCC unroll 32
    for (std::size_t t = 0; t < VECTORS; ++t) {
      image ^= V128::load(rows[t].data()) & bit_mask<F::BITS>(spread, V128::load(bits[t].data()));
    }
    image ^= shift_bytes_right<8>(image);
    if constexpr (F::BITS <= 32) image ^= shift_bytes_right<4>(image);
    if constexpr (F::BITS <= 16) image ^= shift_bytes_right<2>(image);
    if constexpr (F::BITS <= 8) image ^= shift_bytes_right<1>(image);
    return get_lane<F::BITS>(image, 0);
  }
};

template <WordField F>
struct LaneTables {
  using Rows = std::array<typename F::Word, F::BITS>;

  std::array<B128, F::BITS> lift;
  Rows to_tower;
  Rows from_tower;
  Rows tower_bit_masks;
  LaneRowVectors<F> to_tower_vectors;
};

extern const LaneTables<B8> B8_TABLES;
extern const LaneTables<B16> B16_TABLES;
extern const LaneTables<B32> B32_TABLES;
extern const LaneTables<B64> B64_TABLES;

template <WordField F>
constexpr const LaneTables<F>& lane_tables() {
  if constexpr (F::BITS == 8) return B8_TABLES;
  if constexpr (F::BITS == 16) return B16_TABLES;
  if constexpr (F::BITS == 32) return B32_TABLES;
  if constexpr (F::BITS == 64) return B64_TABLES;
}

}  // namespace detail

// Bit matrices of F::BITS rows, row i the image of bit i.
template <WordField F>
inline constexpr const std::array<B128, F::BITS>& LIFT = detail::lane_tables<F>().lift;
template <WordField F>
inline constexpr const std::array<typename F::Word, F::BITS>& LANE_TO_TOWER = detail::lane_tables<F>().to_tower;
template <WordField F>
inline constexpr const std::array<typename F::Word, F::BITS>& TOWER_TO_LANE = detail::lane_tables<F>().from_tower;

// The transpose of LANE_TO_TOWER: tower coordinate p of a value is the parity of (value AND mask p).
template <WordField F>
inline constexpr const std::array<typename F::Word, F::BITS>& TOWER_BIT_MASKS =
    detail::lane_tables<F>().tower_bit_masks;

// ---- Arithmetic. For many products at once see field/packed.h.

template <WordField F>
F operator*(F a, F b) {
  const V128 product = clmul_low(V128::from_words(a.value, 0), V128::from_words(b.value, 0));
  return {get_lane<F::BITS>(detail::reduce_lanes<F>(product, shift_bytes_right<sizeof(F)>(product)), 0)};
}

template <WordField F>
F& operator*=(F& a, F b) {
  return a = a * b;
}

template <WordField F>
F square(F a) {
  return a * a;
}

// a^(2^N - 2): the inverse, and zero for zero.
template <WordField F>
F inverse(F a) {
  return pow(a, (~std::uint64_t{0} >> (64 - F::BITS)) - 1);
}

// ---- Single values.

inline B128 lift(Bit cell) { return {cell.value & 1U, 0}; }

// The sum of the lift rows of the set bits, with a mask a bit and no look-up. A shuffle turns 16 bits of the cell into
// 16 byte masks, and a shuffle by a fixed index spreads each over a whole vector. For runs of cells `lift_block` is
// several times as fast.
template <WordField F>
[[gnu::always_inline]] inline B128 lift(F cell) {
  const auto& rows = detail::lane_tables<F>().lift;
  const V128 value = V128::from_words(cell.value, 0);
  constexpr V128 BIT_OF_BYTE = V128::from_words(0x8040201008040201, 0x8040201008040201);
  constexpr std::size_t STEP = F::BITS < 16 ? F::BITS : 16;
  V128 image{};
#pragma GCC unroll 4
  for (std::size_t first = 0; first < F::BITS; first += STEP) {
    const std::uint64_t byte = first / 8;
    const std::uint64_t next = F::BITS > 8 ? byte + 1 : 0x80;  // index 0x80 reads zero
    const V128 masks = bit_mask<8>(
        lookup_bytes(value, V128::from_words(byte * 0x0101010101010101, next * 0x0101010101010101)), BIT_OF_BYTE);
#pragma GCC unroll 16
    for (std::size_t bit = 0; bit < STEP; ++bit) {
      image ^= rows[first + bit].bits & lookup_bytes(masks, splat<8>(static_cast<std::uint8_t>(bit)));
    }
  }
  return B128(image);
}
inline B128 lift(B128 cell) { return cell; }

template <WordField F>
[[gnu::always_inline]] inline typename F::Word to_tower(F cell) {
  return detail::lane_tables<F>().to_tower_vectors(cell.value);
}

template <WordField F>
F lane_from_tower(typename F::Word coordinates) {
  return {apply_rows(TOWER_TO_LANE<F>, coordinates)};
}

// Tower coordinate `position` (below F::BITS) of a value.
template <WordField F>
bool tower_bit(F cell, std::size_t position) {
  return __builtin_parityll(cell.value & TOWER_BIT_MASKS<F>[position]) != 0;
}

// The value of the field To that has the same lift. In tower coordinates a subfield is a prefix.
template <LaneField To, CellType From>
  requires(From::BITS <= To::BITS)
To embed(From cell) {
  if constexpr (std::same_as<To, From>) {
    return cell;
  } else if constexpr (std::same_as<To, B128>) {
    return lift(cell);
  } else if constexpr (std::same_as<From, Bit>) {
    return {static_cast<typename To::Word>(cell.value & 1)};
  } else {
    return lane_from_tower<To>(apply_rows(LANE_TO_TOWER<From>, cell.value));
  }
}

// ---- Runs of cells. `cells` points to out.size() cells of type F, and needs no alignment.

template <CellType F>
void lift_block(const void* cells, std::span<B128> out);

// The same with a zero high half.
template <CellType F>
void lift_column(const void* cells, std::span<B256> out);

// Many times faster than `embed` on each cell.
template <LaneField To, CellType From>
  requires(From::BITS <= To::BITS)
void embed_block(const void* cells, std::span<To> out);

template <WordField F>
void to_tower_block(const void* cells, std::span<typename F::Word> out);

template <WordField F>
void lane_from_tower_block(const void* coordinates, std::span<F> out);

}  // namespace zorvek
