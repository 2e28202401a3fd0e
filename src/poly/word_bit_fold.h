// Folding the bits of a word column: for every wanted tower bit b at once,
//
//   folded_b(row) = sum_{i < 2^k} w_i * (bit b of word[row * 2^k + i]).
//
// 64 words are transposed into one 64-bit plane for each bit, and each byte of a plane picks its sum of 8 weights from
// a table. No product is needed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bits.h"
#include "base/buffer.h"
#include "field/b256.h"
#include "poly/column_trace.h"
#include "poly/product_terms.h"

namespace zorvek {

using BitPlanes = std::array<std::uint64_t, 64>;

// Bit i of plane b is tower bit b of word first_row + i. Rows wrap around the column, whose length is a power of two;
// the planes beyond the width of a word are zero.
BitPlanes read_bit_planes(const ColumnBuffer& words, std::size_t first_row);

// The sources that read bits of one word column at one row offset. Several may read the same bit.
struct WordGroup {
  struct Member {
    SourceIndex source;
    std::uint32_t pos;
  };

  ColumnBuffer words;
  bool next_row = false;
  std::vector<Member> members;
};

// The sources of kind `WordBit`, by column and row offset.
std::vector<WordGroup> group_word_bits(std::span<const LoweredSource> sources);

class WordBitFold {
 public:
  // 2^k weights.
  explicit WordBitFold(std::span<const B256> weights);

  // Sets `cell(member, i)`, a `B256&`, to the folded row first_row + i of each member (by its place in the group), for
  // i < rows.
  template <class Cell>
  void fold(const WordGroup& group, std::size_t first_row, std::size_t rows, Cell&& cell) const {
    const std::size_t first_word = first_row * window_ + (group.next_row ? 1 : 0);
    const std::size_t piece = std::min<std::size_t>(window_, 64);  // the words of one plane that fold into one row
    for (std::size_t tile = 0; tile < rows * window_; tile += 64) {
      const BitPlanes planes = read_bit_planes(group.words, first_word + tile);
      for (std::size_t word = tile; word < std::min(tile + 64, rows * window_); word += piece) {
        const std::size_t row = word / window_;
        const std::size_t offset = word % window_;
        for (std::size_t member = 0; member < group.members.size(); ++member) {
          const B256 sum = weigh(planes[group.members[member].pos] >> (word - tile), offset);
          B256& out = cell(member, row);
          out = offset == 0 ? sum : out + sum;
        }
      }
    }
  }

 private:
  // The sum of w_{offset + i} over the set bits i of `bits`; there are no weights beyond the window.
  [[nodiscard]] B256 weigh(std::uint64_t bits, std::size_t offset) const {
    const std::array<B256, 256>* tables = &tables_[offset / 8];
    B256 sum = tables[0][bits & 0xFF];
    if (window_ >= 64) {
#pragma GCC unroll 8
      for (std::size_t k = 1; k < 8; ++k) sum += tables[k][(bits >> (8 * k)) & 0xFF];
    } else {
      for (std::size_t k = 1; k < window_ / 8; ++k) sum += tables[k][(bits >> (8 * k)) & 0xFF];
    }
    return sum;
  }

  std::size_t window_;
  Buffer<std::array<B256, 256>> tables_;  // table k: the subset sums of w_{8k} .. w_{8k+7}
};

}  // namespace zorvek
