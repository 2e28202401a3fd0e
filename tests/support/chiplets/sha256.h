// Witnesses for the SHA-256 chiplet, and the statement "these blocks hash to this digest".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "chiplets/sha256/layout.h"
#include "support/statement.h"

namespace zorvek::test {

using Sha256State = std::array<std::uint32_t, SHA256_STATE_WORDS>;
using Sha256Block = std::array<std::uint32_t, SHA256_BLOCK_WORDS>;

inline constexpr Sha256State SHA256_INITIAL_STATE{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// A chiplet table with room for `count` blocks, and its witness as it is filled.
class Sha256Table {
 public:
  Sha256Table(std::size_t count, std::size_t rounds_per_row);

  // Writes the rows of the next block, and returns the working variables after round 63.
  Sha256State append(const Sha256State& state, const Sha256Block& block);

  Sha256Layout layout;
  ChipletDef definition;
  TableWitness witness;

 private:
  std::size_t next_row_ = 0;
};

// The blocks of a padded message.
std::vector<Sha256Block> sha256_blocks(std::string_view message);

std::vector<Sha256Block> random_sha256_blocks(std::size_t count);

// The main table has a row for each block. It requests the block's rounds, proves the eight additions of the
// feed-forward bit by bit, and hands the sums to the next row. The chain starts from the initial state, and its end is
// the eight public inputs. The blocks are private, and their padding is not constrained.
Statement sha256_statement(std::span<const Sha256Block> blocks, std::size_t rounds_per_row);

}  // namespace zorvek::test
