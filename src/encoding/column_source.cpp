/*
 * Computes words of W on demand from zeros, keystream, borrowed columns or packed entries. The
 * shape of the set and of its sources is checked once in create, and the readers lean on that:
 * fill_words cuts a run of positions at source boundaries, read_source dispatches on the kind of
 * source, and inner_product calls fill_words batch by batch from parallel tasks. Keystream words
 * depend only on seed, nonce, row and lane, so a generated source reads the same however a range
 * is split.
 */
#include "encoding/column_source.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "base/overloaded.h"
#include "field/sequences.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t BATCH_ROWS = 1024;

// A cell wider than the lane makes the source unfit, so a Slice fits only a B128 lane. A column
// with too few rows trips the check instead of giving false. In a B32 lane, a selection entry may
// have bit 31 but not 32.
bool fits_lane(const ColumnSource& source, LaneKind lane, std::size_t rows) {
  const std::size_t lane_bits = 8 * lane_kind_bytes(lane);
  const auto column_fits = [&](const ColumnBuffer& column) {
    ZORVEK_CHECK(column.rows >= rows, "a column is shorter than its source block");
    return column_type_bits(column.type) <= lane_bits;
  };
  return std::visit(Overloaded{
                        [](ColumnSource::Zero) { return true; },
                        [](ColumnSource::Generated) { return true; },
                        [&](const ColumnSource::Stored& stored) { return column_fits(stored.column); },
                        [&](const ColumnSource::Slice& slice) {
                          return column_fits(ColumnBuffer::of(ColumnType::B128, slice.values));
                        },
                        [&](const ColumnSource::BitSelection& selection) {
                          return std::ranges::all_of(selection.entries, [&](const PlacedColumn& entry) {
                            return entry.bit < lane_bits && column_fits(entry.column);
                          });
                        },
                    },
                    source.value);
}

// Keystream words of `lane`, as they are or lifted to B128.
template <class Word>
void generate_rows(const Aes128KeySchedule& schedule, LaneKind lane, std::uint64_t nonce, std::size_t first_row,
                   std::span<Word> out) {
  // The body is instantiated for all three lanes whatever Word is, so pairs that cannot convert
  // still need a branch. The check in fill_words keeps the last one from being reached.
  with_lane_type(lane, [&]<class Lane>() {
    if constexpr (std::is_same_v<Word, Lane>) {
      schedule.generate(nonce, first_row, out);
    } else if constexpr (std::is_same_v<Word, B128>) {
      std::array<Lane, BATCH_ROWS> words;
      for (std::size_t done = 0; done < out.size(); done += BATCH_ROWS) {
        const std::size_t rows = std::min(BATCH_ROWS, out.size() - done);
        // Adding `done` to the row makes the batches continue one keystream, as a single call
        // would.
        schedule.generate(nonce, first_row + done, std::span(words).first(rows));
        lift_block<Lane>(words.data(), out.subspan(done, rows));
      }
    } else {
      fail_unreachable("ms02");
    }
  });
}

}  // namespace

ColumnSourceSet::ColumnSourceSet(LaneKind lane_kind, std::size_t log_rows, std::size_t log_sources, const Seed& seed,
                                 std::vector<ColumnSource> sources)
    : schedule_(seed),
      log_rows_(log_rows),
      log_sources_(log_sources),
      sources_(std::move(sources)),
      lane_kind_(lane_kind) {}

Result<ColumnSourceSet> ColumnSourceSet::create(LaneKind lane_kind, std::size_t log_rows, std::size_t log_sources,
                                                const Seed& seed, std::vector<ColumnSource> sources) {
  // Must come before any pow2: with the sum below 64, pow2 and the shift in live_words stay within
  // 64 bits. Saturation keeps huge arguments from wrapping round to a small sum.
  ZORVEK_CHECK(saturating_add(log_rows, log_sources) < 64, "a column-source set has too many variables");
  if (sources.size() > pow2(log_sources)) return invariant_violation("ms01");
  for (const ColumnSource& source : sources) {
    if (!fits_lane(source, lane_kind, pow2(log_rows))) return invariant_violation("ms03");
  }
  return ColumnSourceSet(lane_kind, log_rows, log_sources, seed, std::move(sources));
}

// Checks nothing itself: the caller has ruled out a source past the list and rows past the
// source's end.
template <class Word>
void ColumnSourceSet::read_source(std::size_t source, std::size_t first_row, std::span<Word> out) const {
  std::visit(Overloaded{
                 [&](ColumnSource::Zero) { std::ranges::fill(out, Word{}); },
                 [&](ColumnSource::Generated generated) {
                   generate_rows(schedule_, lane_kind_, generated.nonce, first_row, out);
                 },
                 [&](const ColumnSource::Stored& stored) { embed_rows(stored.column, first_row, out); },
                 [&](const ColumnSource::Slice& slice) {
                   embed_rows(ColumnBuffer::of(ColumnType::B128, slice.values), first_row, out);
                 },
                 [&](const ColumnSource::BitSelection& selection) { pack_rows(selection.entries, first_row, out); },
             },
             sources_[source].value);
}

void ColumnSourceSet::read_b128(std::size_t source, std::size_t first_row, std::span<B128> out) const {
  ZORVEK_CHECK(saturating_add(first_row, out.size()) <= pow2(log_rows_), "a read leaves its source");
  if (source < sources_.size()) {
    read_source(source, first_row, out);
  } else {
    std::ranges::fill(out, B128{});
  }
}

template <class Word>
void ColumnSourceSet::fill_words(std::size_t position, std::span<Word> out) const {
  ZORVEK_CHECK((std::is_same_v<Word, B128> || sizeof(Word) == lane_kind_bytes(lane_kind_)),
               "a column-source set is read in another lane");
  // With log_rows = 3 and two sources, a read of 6 words at position 13 takes rows 5 to 7 of
  // source 1. Position is then 16 = live_words(), the loop ends, and the fill below zeroes the
  // other 3 words.
  while (!out.empty() && position < live_words()) {
    const std::size_t row = position & (pow2(log_rows_) - 1);
    const std::size_t rows = std::min(out.size(), pow2(log_rows_) - row);
    read_source(position >> log_rows_, row, out.first(rows));
    position += rows;
    out = out.subspan(rows);
  }
  std::ranges::fill(out, Word{});
}

template void ColumnSourceSet::fill_words(std::size_t, std::span<B32>) const;
template void ColumnSourceSet::fill_words(std::size_t, std::span<B64>) const;
template void ColumnSourceSet::fill_words(std::size_t, std::span<B128>) const;

Result<B256> ColumnSourceSet::inner_product(std::span<const B256> weights) const {
  if (weights.size() != pow2(num_vars())) return invariant_violation("fo10");
  // Positions from live_words() on add nothing, so their weights are required but not read. Each
  // task has its own buffer and sum, and the last batch may be short.
  return parallel_sum(live_words(), BATCH_ROWS, [&](std::size_t begin, std::size_t end) {
    std::array<B128, BATCH_ROWS> buffer;
    B256 sum{};
    for (std::size_t position = begin; position < end; position += BATCH_ROWS) {
      const std::span<B128> values = std::span(buffer).first(std::min(BATCH_ROWS, end - position));
      fill_words(position, values);
      sum += dot_product(values, weights.subspan(position, values.size()));
    }
    return sum;
  });
}

void generate_mask_values(const Seed& seed, LaneKind lane_kind, std::uint64_t nonce, std::span<B128> out) {
  const Aes128KeySchedule schedule(seed);
  // Each task starts the keystream at its own row `begin`, so the split does not show in the
  // values.
  parallel_for(out.size(), BATCH_ROWS, [&](std::size_t begin, std::size_t end) {
    generate_rows(schedule, lane_kind, nonce, begin, out.subspan(begin, end - begin));
  });
}

}  // namespace zorvek
