/*
 * Compares the fast bit transposes with a bit-by-bit one, for a 64x64 block in place and for 8x8
 * matrices held in a word or spread across vectors.
 */
#include "field/transpose.h"

#include <gtest/gtest.h>

#include "support/random.h"

namespace zorvek::test {
namespace {

template <typename Word, std::size_t N>
std::array<Word, N> slow_transpose(const std::array<Word, N>& rows) {
  std::array<Word, N> columns{};
  for (std::size_t r = 0; r < N; ++r) {
    // Bit c of row r becomes bit r of column c. Bytes are shifted as int, hence the cast back to
    // Word.
    for (std::size_t c = 0; c < N; ++c) columns[c] |= static_cast<Word>(((rows[r] >> c) & 1) << r);
  }
  return columns;
}

TEST(Transpose, Bits64x64) {
  Random random(1);
  for (int trial = 0; trial < 16; ++trial) {
    auto block = random.next<std::array<std::uint64_t, 64>>();
    const auto expected = slow_transpose(block);
    transpose_bits_64x64(block);
    EXPECT_EQ(block, expected);
  }
}

TEST(Transpose, Bits8x8InAWordAndAcrossVectors) {
  using Matrix = std::array<std::uint8_t, 8>;
  const auto before = Random(2).next<std::array<V128, 8>>();
  auto after = before;
  transpose_bits_8x8(after);
  // Byte k of the eight vectors forms matrix k, so one call transposes 16 independent matrices.
  for (std::size_t k = 0; k < 16; ++k) {
    Matrix rows{};
    Matrix columns{};
    for (std::size_t r = 0; r < 8; ++r) {
      rows[r] = get_lane<8>(before[r], k);
      columns[r] = get_lane<8>(after[r], k);
    }
    EXPECT_EQ(columns, slow_transpose(rows));
    EXPECT_EQ(std::bit_cast<Matrix>(transpose_bits_8x8(std::bit_cast<std::uint64_t>(rows))), columns);
  }
}

}  // namespace
}  // namespace zorvek::test
