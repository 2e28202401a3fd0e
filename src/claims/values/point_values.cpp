/*
 * Sums the cells of a column against the row weights of a claim point, for the row itself and for
 * the row after it. ClaimPointWeights::create() splits the weights into `low` and `high`; each
 * operation then runs over the blocks in parallel, weighs a block with `low`, and multiplies the
 * result by that block's `high`. The pair functions weigh whole cell values. The bit plane
 * functions weigh each bit position separately, and BitPlaneSums later combines those sums into a
 * lifted value or a tower coordinate without visiting the rows again.
 */
#include "claims/values/point_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "base/check.h"
#include "base/secret.h"
#include "field/sequences.h"
#include "field/tower.h"
#include "platform/parallel.h"
#include "skip/weighted_sums.h"

namespace zorvek {
namespace {

// Enough rows that emptying 256 buckets costs little, and few enough that `low` stays in the cache.
constexpr std::size_t BLOCK_VARS = 12;

// Entry b is the sum of the weights of the bytes that have bit b set; byte k is bytes[k * stride].
std::array<B256, 8> weigh_bits(const std::uint8_t* bytes, std::size_t stride, std::span<const B256> weights) {
  // Each row adds its weight to the bucket of its byte value, and the buckets are then split by
  // bit: what lies in bucket 5, binary 101, counts towards entries 0 and 2. The cost per row is
  // one addition, whatever the number of bits set.
  Buckets buckets{};
#pragma GCC unroll 4
  for (std::size_t k = 0; k < weights.size(); ++k) buckets[bytes[k * stride]] += weights[k];
  return drain_by_bit(buckets);
}

// `read_block(first_row, cells)` fills the cells of a block and that of the row after it.
template <class Unit, class ReadBlock>
std::vector<ValuePair> weigh_bit_planes(const SplitEqWeights& weights, std::size_t cell_bytes, bool next_row,
                                        const ReadBlock& read_block) {
  const std::size_t block_rows = weights.low.size();
  return parallel_sum(weights.high.size(), 1, [&](std::size_t begin, std::size_t end) {
    std::vector<ValuePair> sums(8 * cell_bytes);
    // The extra cell holds the row after the block, so that the next-row pass can read a full
    // block shifted by one cell.
    SecretVector<Unit> cells((block_rows + 1) * cell_bytes / sizeof(Unit));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cells.data());
    for (std::size_t block = begin; block < end; ++block) {
      read_block(block * block_rows, std::span(cells));
      // One multiplier serves all planes of the block: 128 products for 16-byte cells, and 256
      // with the next row.
      const B256Multiplier high(weights.high[block]);
      for (std::size_t byte = 0; byte < cell_bytes; ++byte) {
        const std::array<B256, 8> current = weigh_bits(bytes + byte, cell_bytes, weights.low);
        for (std::size_t bit = 0; bit < 8; ++bit) sums[8 * byte + bit].current += high * current[bit];
        if (!next_row) continue;
        // Starting one cell later pairs weight k with row k + 1; the last weight meets the extra
        // cell.
        const std::array<B256, 8> next = weigh_bits(bytes + cell_bytes + byte, cell_bytes, weights.low);
        for (std::size_t bit = 0; bit < 8; ++bit) sums[8 * byte + bit].next += high * next[bit];
      }
    }
    return sums;
  });
}

// All but the last cell from `first_row` on, and the last from the row that follows, which may be row 0.
void read_committed_block(const ColumnSourceSet& set, std::size_t source, std::size_t first_row,
                          std::span<B128> cells) {
  const std::size_t block_rows = cells.size() - 1;
  set.read_b128(source, first_row, cells.first(block_rows));
  set.read_b128(source, (first_row + block_rows) % pow2(set.log_rows()), cells.last(1));
}

}  // namespace

// The lift is GF(2)-linear, so a cell's value is the sum of LIFT<F>[i] over its set bits.
// Exchanging that sum with the one over the rows leaves one product per plane and value. `planes_`
// must hold F::BITS entries, which the constructor leaves to its caller.
ValuePair BitPlaneSums::whole() const {
  ValuePair sum;
  visit_cell_type(type_, [&]<class F>(std::type_identity<F>) {
    if constexpr (WordField<F>) {
      for (std::size_t i = 0; i < F::BITS; ++i) sum += planes_[i].times(LIFT<F>[i]);
    } else {
      fail_check("bit planes of a column that is no word column");
    }
  });
  return sum;
}

// Coordinate `position` of a cell is the sum of those memory bits i whose tower image has that bit
// set. If only the images of bits 0 and 3 have it, the answer is planes 0 and 3 added together.
ValuePair BitPlaneSums::tower_bit(std::size_t position) const {
  ZORVEK_CHECK(position < planes_.size(), "bit position outside the word");
  ValuePair sum;
  visit_cell_type(type_, [&]<class F>(std::type_identity<F>) {
    for (std::size_t i = 0; i < planes_.size(); ++i) {
      if constexpr (WordField<F>) {
        if (((LANE_TO_TOWER<F>[i] >> position) & 1) != 0) sum += planes_[i];
      } else {
        if (POLYNOMIAL_TO_TOWER[i].bit(position)) sum += planes_[i];
      }
    }
  });
  return sum;
}

Result<ClaimPointWeights> ClaimPointWeights::create(const SkipPointWeights& point) {
  // Blocks never get smaller than the point's own block_vars nor larger than the table. With 20
  // variables and block_vars of at most 12 the split is 12; a table of 8 variables gets 8.
  const std::size_t split = std::clamp(BLOCK_VARS, point.block_vars(), point.num_vars());
  return ClaimPointWeights(ZORVEK_TRY(split_eq_weights(point, split)));
}

ValuePair ClaimPointWeights::source_pair(const PolyVariant& source, bool next_row) const {
  const std::optional<PolyVariant> next = next_row ? source.next_row_image() : std::nullopt;
  // Asking for the next row of a source without a next-row image fails here, rather than returning
  // zero for it.
  ZORVEK_CHECK(source.row_count() == rows() && next.has_value() == next_row, "source does not fit its claim");
  return parallel_sum(weights_.high.size(), 1, [&](std::size_t begin, std::size_t end) {
    ValuePair sum;
    for (std::size_t block = begin; block < end; ++block) {
      const ValuePair inner{source.weighted_block_sum(weights_.low, block),
                            next ? next->weighted_block_sum(weights_.low, block) : B256::zero()};
      sum += inner.times(weights_.high[block]);
    }
    return sum;
  });
}

BitPlaneSums ClaimPointWeights::bit_plane_sums(const ColumnBuffer& words, bool next_row) const {
  // Bit columns are refused because the planes are read from cells of whole bytes.
  ZORVEK_CHECK(words.rows == rows() && words.type != ColumnType::Bit, "column does not fit its claim");
  const std::size_t cell_bytes = element_size(words.type);
  const std::size_t block_rows = weights_.low.size();
  const auto read_block = [&](std::size_t first_row, std::span<std::uint8_t> cells) {
    // Wraps to row 0 after the last block. With 8192 rows in blocks of 4096, the second block ends
    // with (4096 + 4096) % 8192 = 0.
    const std::size_t row_after = (first_row + block_rows) % words.rows;
    std::memcpy(cells.data(), words.data + first_row * cell_bytes, block_rows * cell_bytes);
    std::memcpy(&cells[block_rows * cell_bytes], words.data + row_after * cell_bytes, cell_bytes);
  };
  return {words.type, weigh_bit_planes<std::uint8_t>(weights_, cell_bytes, next_row, read_block)};
}

ValuePair ClaimPointWeights::committed_pair(const ColumnSourceSet& set, std::size_t source, bool current_row) const {
  ZORVEK_CHECK(pow2(set.log_rows()) == rows(), "committed column does not fit its claim");
  const std::size_t block_rows = weights_.low.size();
  return parallel_sum(weights_.high.size(), 1, [&](std::size_t begin, std::size_t end) {
    ValuePair sum;
    SecretVector<B128> buffer(block_rows + 1);
    const std::span<const B128> cells = buffer;
    for (std::size_t block = begin; block < end; ++block) {
      read_committed_block(set, source, block * block_rows, buffer);
      // Both spans cover the same buffer one cell apart, so each row is read once for the two
      // values.
      const ValuePair inner{current_row ? dot_product(cells.first(block_rows), weights_.low) : B256::zero(),
                            dot_product(cells.last(block_rows), weights_.low)};
      sum += inner.times(weights_.high[block]);
    }
    return sum;
  });
}

BitPlaneSums ClaimPointWeights::committed_bit_plane_sums(const ColumnSourceSet& set, std::size_t source) const {
  ZORVEK_CHECK(pow2(set.log_rows()) == rows(), "committed column does not fit its claim");
  const auto read_block = [&](std::size_t first_row, std::span<B128> cells) {
    read_committed_block(set, source, first_row, cells);
  };
  return {ColumnType::B128, weigh_bit_planes<B128>(weights_, sizeof(B128), true, read_block)};
}

}  // namespace zorvek
