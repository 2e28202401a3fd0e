/*
 * Writes the clock elements of bus keys out as full columns, one B128 cell for each row. Row-index
 * bytes are built by doubling over the index bits, rank labels by stepping through powers of g.
 */
#include "claims/logup/clock_columns.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "base/bits.h"
#include "base/check.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::uint64_t ROW_INDEX_BYTES = 8;
constexpr std::size_t MIN_PARALLEL_ROWS = 4096;

// The bytes [first_byte, first_byte + byte_count) of the row index. They are linear in its bits, so the column doubles.
Buffer<B128> row_index_column(std::uint64_t first_byte, std::uint64_t byte_count, std::size_t num_vars) {
  // A first byte of 8 or more selects no index bit and leaves the column zero. For byte 1 alone
  // the range is bits 8 to 15, so row 768 gets the image of the byte value 3.
  const std::size_t first_bit = 8 * std::min(first_byte, ROW_INDEX_BYTES);
  const std::size_t end_bit = first_bit + 8 * std::min(byte_count, ROW_INDEX_BYTES);

  Buffer<B128> column(pow2(num_vars));
  column[0] = B128::zero();
  for (std::size_t bit = 0; bit < num_vars; ++bit) {
    const B128 image = first_bit <= bit && bit < end_bit ? TOWER_TO_POLYNOMIAL[bit - first_bit] : B128::zero();
    // Rows 2^bit to 2^(bit+1) - 1 are filled from the finished rows below them. The rows of one
    // pass are thus independent, but the passes must run in order.
    parallel_for(pow2(bit), MIN_PARALLEL_ROWS, [&](std::size_t begin, std::size_t end) {
      for (std::size_t row = begin; row < end; ++row) column[pow2(bit) + row] = column[row] + image;
    });
  }
  return column;
}

Buffer<B128> rank_label_column(const RankClock& clock) {
  const B128 generator = from_tower(RANK_GENERATOR);
  const B128Multiplier next_rank(generator);

  Buffer<B128> column(pow2(clock.num_vars), B128::zero());
  B128 label = pow(generator, clock.start);
  clock.for_each_row([&](std::uint64_t row) {
    column.at(row) = label;
    // The label advances on emitting rows only: with start 5 the first three of them get g^5, g^6
    // and g^7. It is carried from call to call, so the rows cannot be visited in parallel.
    label = next_rank * label;
  });
  return column;
}

}  // namespace

Result<Buffer<B128>> clock_column(const Source& clock, std::size_t endpoint,
                                  std::span<const std::optional<RankClock>> rank_clocks, std::size_t num_vars) {
  if (const auto* bytes = std::get_if<RowIndexLeBytesKey>(&clock.key)) {
    return row_index_column(0, bytes->byte_count, num_vars);
  }
  if (const auto* byte = std::get_if<RowIndexByteKey>(&clock.key)) {
    return row_index_column(byte->byte_index, 1, num_vars);
  }

  ZORVEK_CHECK(clock.kind() == SourceKind::EmitRank, "bus source is no clock");
  // An endpoint past the end of the list counts as one without a clock.
  const std::optional<RankClock> ranks = endpoint < rank_clocks.size() ? rank_clocks[endpoint] : std::nullopt;
  if (!ranks) return protocol_error("emit_rank", "ordered bus spec has no rank clock");
  // The label column takes its length from the clock, yet it is read by the table's rows, so the
  // two heights must agree.
  if (ranks->num_vars != num_vars) {
    return protocol_error("emit_rank", "clock buffer length differs from the table height");
  }
  return rank_label_column(*ranks);
}

}  // namespace zorvek
