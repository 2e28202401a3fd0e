// Every primitive against its meaning on plain integers. This is what keeps the two processors in step.
#include "platform/vector.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/aes.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

using Wide = __uint128_t;

// Reads the vector as one integer whose lower 64 bits are its low word, so that plain shifts can
// state what whole-vector operations mean.
Wide wide(V128 v) { return std::bit_cast<Wide>(v); }

template <std::size_t BITS>
auto lanes(V128 v) {
  // Lane 0 holds the lowest bits.
  return std::bit_cast<std::array<LaneWord<BITS>, 128 / BITS>>(v);
}

// Long multiplication with XOR in place of addition: 3 times 3 is 3 ^ 6 = 5. Widening before the
// shift keeps the upper bits.
Wide carryless_product(std::uint64_t a, std::uint64_t b) {
  Wide product = 0;
  for (int i = 0; i < 64; ++i) product ^= Wide{a * ((b >> i) & 1)} << i;
  return product;
}

template <std::size_t BITS>
void check_lane_operations(V128 a, V128 b) {
  using Word = LaneWord<BITS>;
  constexpr std::size_t N = 128 / BITS;
  const auto x = lanes<BITS>(a);
  const auto y = lanes<BITS>(b);
  // The expected lane is computed in a wider type and cut to the lane's width. Sums thus wrap
  // around, and -1 becomes a mask of all ones.
  const auto expect = [](const char* name, V128 actual, auto lane) {
    for (std::size_t i = 0; i < N; ++i) {
      EXPECT_EQ(lanes<BITS>(actual)[i], static_cast<Word>(lane(i))) << name << '<' << BITS << "> lane " << i;
    }
  };
  // Numbers the lanes of both inputs in one row: 0 to N - 1 are those of a, and N to 2N - 1 those
  // of b.
  const auto joined = [&](std::size_t i) { return i < N ? x[i] : y[i - N]; };

  EXPECT_EQ(get_lane<BITS>(a, N - 1), x[N - 1]);
  expect("splat", splat<BITS>(x[1]), [&](auto) { return x[1]; });
  expect("add", add_lanes<BITS>(a, b), [&](auto i) { return x[i] + y[i]; });
  expect("equal", equal_mask<BITS>(a, b), [&](auto i) { return x[i] == y[i] ? -1 : 0; });
  expect("bit_mask", bit_mask<BITS>(a, splat<BITS>(6)), [&](auto i) { return (x[i] & 6) == 6 ? -1 : 0; });
  // The last count is the largest that is smaller than the lane's width.
  for (const int count : {0, 3, static_cast<int>(BITS) - 1}) {
    expect("shift_left", shift_left<BITS>(a, count), [&](auto i) { return std::uint64_t{x[i]} << count; });
    expect("shift_right", shift_right<BITS>(a, count), [&](auto i) { return x[i] >> count; });
  }
  // With N = 4 the indices are 0, 4, 1, 5, which gives a0 b0 a1 b1. The high half below gives 2,
  // 6, 3, 7.
  expect("interleave_low", interleave_low<BITS>(a, b), [&](auto i) { return joined(i % 2 * N + i / 2); });
  expect("interleave_high", interleave_high<BITS>(a, b), [&](auto i) { return joined(i % 2 * N + (N + i) / 2); });
  expect("even", even_lanes<BITS>(a, b), [&](auto i) { return joined(2 * i); });
  expect("odd", odd_lanes<BITS>(a, b), [&](auto i) { return joined(2 * i + 1); });
}

TEST(Vector, LaneOperations) {
  Random random(1);
  for (int trial = 0; trial < 32; ++trial) {
    const V128 a = random.next<V128>();
    // Half of the pairs differ in one bit only, so that the comparisons meet equal lanes.
    const V128 b = trial % 2 == 0 ? random.next<V128>() : a ^ std::bit_cast<V128>(Wide{1} << random.below(128));
    check_lane_operations<8>(a, b);
    check_lane_operations<16>(a, b);
    check_lane_operations<32>(a, b);
    check_lane_operations<64>(a, b);
  }
}

// BYTES must lie between 1 and 15, since at 0 or 16 one of the shifts on plain integers would be
// by 128 bits, which is undefined.
template <int BYTES>
void check_byte_shifts(V128 a, V128 b) {
  EXPECT_TRUE(wide(shift_bytes_left<BYTES>(a)) == wide(a) << (8 * BYTES)) << BYTES;
  EXPECT_TRUE(wide(shift_bytes_right<BYTES>(a)) == wide(a) >> (8 * BYTES)) << BYTES;
  // The pair is taken as 256 bits with a at the bottom, and the result starts BYTES bytes up.
  EXPECT_TRUE(wide(extract_bytes<BYTES>(a, b)) == (wide(a) >> (8 * BYTES) | wide(b) << (128 - 8 * BYTES))) << BYTES;
}

TEST(Vector, WholeVectorOperations) {
  Random random(2);
  const auto [a, b] = random.next<std::array<V128, 2>>();
  check_byte_shifts<1>(a, b);
  check_byte_shifts<8>(a, b);
  check_byte_shifts<15>(a, b);
  EXPECT_TRUE(wide(swap_words(a)) == (Wide{a.low()} << 64 | a.high()));
  // It is the second operand that is complemented.
  EXPECT_TRUE(wide(and_not(a, b)) == (wide(a) & ~wide(b)));

  EXPECT_TRUE(all_zero(V128{}));
  // A single set bit in each position shows that no bit is overlooked. Only the top bit of a byte
  // reaches the mask: bit 15 belongs to byte 1 and gives 2.
  for (int bit = 0; bit < 128; ++bit) {
    const auto unit = std::bit_cast<V128>(Wide{1} << bit);
    EXPECT_FALSE(all_zero(unit)) << bit;
    EXPECT_EQ(byte_top_bits(unit), bit % 8 == 7 ? 1 << (bit / 8) : 0);
  }
  EXPECT_EQ(byte_top_bits(~V128{}), 0xFFFF);
}

TEST(Vector, LookupGivesZeroFromIndex128) {
  Random random(3);
  const V128 table = random.next<V128>();
  for (int trial = 0; trial < 16; ++trial) {
    auto indices = random.next<std::array<std::uint8_t, 16>>();
    // Indices from 16 to 127 are folded into the table, because the byte shuffles of x86 and Arm
    // treat them differently. Those from 128 on are kept and must give zero.
    for (auto& index : indices) index = index < 128 ? index % 16 : index;
    const auto found = lanes<8>(lookup_bytes(table, std::bit_cast<V128>(indices)));
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(found[i], indices[i] < 16 ? lanes<8>(table)[indices[i]] : 0);
  }
}

TEST(Vector, CarrylessProducts) {
  Random random(4);
  for (int trial = 0; trial < 64; ++trial) {
    const auto [a, b] = random.next<std::array<V128, 2>>();
    EXPECT_TRUE(wide(clmul_low(a, b)) == carryless_product(a.low(), b.low()));
    EXPECT_TRUE(wide(clmul_high(a, b)) == carryless_product(a.high(), b.high()));
    // The mixed product takes the low word of a and the high word of b, so swapped operands would
    // show.
    EXPECT_TRUE(wide(clmul_low_high(a, b)) == carryless_product(a.low(), b.high()));
  }
}

TEST(Vector, EveryByteProduct) {
  // Each step covers 16 of the 65536 pairs. Byte a fixes the lane i and the low part of `first`,
  // and the high part then runs b through all 256 values, so each pair occurs once.
  for (unsigned first = 0; first < 65536; first += 16) {
    std::array<std::uint8_t, 16> a{};
    std::array<std::uint8_t, 16> b{};
    std::array<std::uint8_t, 16> expected{};
    for (unsigned i = 0; i < 16; ++i) {
      a[i] = static_cast<std::uint8_t>(first + i);
      b[i] = static_cast<std::uint8_t>((first >> 8) + 17 * i);
      auto product = static_cast<unsigned>(carryless_product(a[i], b[i]));
      // Reduces by x^8 + x^4 + x^3 + x + 1, written 0x11B: 0x80 times 2 is 0x100 and becomes 0x1B.
      // It must go from the top down, since clearing bit 14 can set bits 10 and 9 again.
      for (int bit = 14; bit >= 8; --bit) product ^= ((product >> bit) & 1) * (0x11BU << (bit - 8));
      expected[i] = static_cast<std::uint8_t>(product);
    }
    ASSERT_EQ(lanes<8>(gf256_multiply(V128::load(a.data()), V128::load(b.data()))), expected);
  }
}

// A block written as FIPS 197 prints it, first byte first.
V128 block(std::uint64_t first, std::uint64_t second) {
  // Swapping the bytes of each word makes the leftmost printed byte the first byte of the block.
  return V128::from_words(std::byteswap(first), std::byteswap(second));
}

TEST(Aes, KnownAnswers) {
  // FIPS 197 appendices A.1 and B, and the first block of SP 800-38A F.1.1 under the same key.
  AesRoundKeys keys;
  aes128_expand_key(block(0x2b7e151628aed2a6, 0xabf7158809cf4f3c), keys);
  // The last of the eleven round keys depends on all the steps before it, so checking it covers
  // the key schedule.
  EXPECT_EQ(keys[10], block(0xd014f9a8c9ee2589, 0xe13f0cc8b6630ca6));
  // Two different blocks go through one call, so a mix-up between them would show.
  std::array blocks{block(0x3243f6a8885a308d, 0x313198a2e0370734), block(0x6bc1bee22e409f96, 0xe93d7e117393172a)};
  aes128_encrypt(keys, blocks);
  EXPECT_EQ(blocks[0], block(0x3925841d02dc09fb, 0xdc118597196a0b32));
  EXPECT_EQ(blocks[1], block(0x3ad77bb40d7a3660, 0xa89ecaf32466ef97));
}

}  // namespace
}  // namespace zorvek::test
