/*
 * Turns the stored rows of one block into field values, then into values on the cosets of the skip
 * domain. Construction fixes where each source lives, so that loading and extending merely walk
 * prepared lists. A load reads the bit masks first, then fills the word rows in ascending source
 * order, so a sum finds its summands ready. An extension takes a bit factor straight from its mask
 * through a table, while word factors go through transforms a pack at a time, with the
 * coefficients kept in the place of the rows until the next load.
 */
#include "skip/block_sources.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"
#include "field/packed_ntt.h"
#include "poly/word_bit_fold.h"
#include "skip/lane_runs.h"

namespace zorvek {
namespace {

constexpr std::size_t MAX_BLOCK_SIZE = pow2(SkipPlan::MAX_K);

// A binary search, so the source must be in the list: for an absent one the result is merely where
// it would be inserted.
std::size_t position_in(std::span<const SourceIndex> ascending, SourceIndex source) {
  return static_cast<std::size_t>(std::ranges::lower_bound(ascending, source) - ascending.begin());
}

std::vector<SourceIndex> ascending_set(std::vector<SourceIndex> indices) {
  std::ranges::sort(indices);
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

// Of the distinct factors and all that they are sums of, the bits or the others, ascending: children come first.
std::vector<SourceIndex> sources_read(const SkipWorkPlan& work, std::vector<SourceIndex> factors, bool bits) {
  std::unordered_set<SourceIndex> seen(factors.begin(), factors.end());
  std::vector<SourceIndex> found = std::move(factors);
  // The list grows while it is walked, which reaches sums of sums. An index stays valid when
  // `push_back` reallocates, as an iterator would not.
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto* linear = std::get_if<LinearSource>(&work.sources[found[i]]);
    if (linear == nullptr) continue;
    for (const SourceIndex child : linear->indices) {
      if (seen.insert(child).second) found.push_back(child);
    }
  }
  // Filtering has to wait until the walk is over, since a sum of one kind can lead to children of
  // the other kind.
  std::erase_if(found, [&](SourceIndex source) { return (work.source_widths[source] == 1) != bits; });
  std::ranges::sort(found);
  return found;
}

// The stored cells of a block as one run. Only the last block of a next-row read, which wraps, has to be copied.
class BlockCells {
 public:
  BlockCells(const ColumnBuffer& column, bool next_row, std::size_t first_row, std::size_t rows) {
    ZORVEK_CHECK(first_row + rows <= column.rows, "a source is shorter than its table");
    const std::size_t cell = element_size(column.type);
    data_ = column.data + (first_row + (next_row ? 1 : 0)) * cell;
    // With 64 rows in the column and blocks of 16, the block at row 48 needs cells 49 to 63 and
    // then cell 0. The first 15 are contiguous and the last comes from the start of the column.
    if (next_row && first_row + rows == column.rows) {
      std::memcpy(wrapped_.data(), data_, (rows - 1) * cell);
      std::memcpy(&wrapped_[(rows - 1) * cell], column.data, cell);
      data_ = wrapped_.data();
    }
  }
  // `data_` may point into this object's own array, so a copy would go on pointing into the
  // original.
  BlockCells(const BlockCells&) = delete;
  BlockCells& operator=(const BlockCells&) = delete;

  const std::uint8_t* data() const { return data_; }

 private:
  const std::uint8_t* data_;
  std::array<std::uint8_t, MAX_BLOCK_SIZE * sizeof(B128)> wrapped_;
};

BlockMask row_mask(std::size_t row, std::size_t first_row, std::size_t rows) {
  std::array<std::uint64_t, 2> words{};
  // The subtraction is unsigned, so a row before the block wraps to a huge number and this one
  // comparison rejects both sides. Row 70 of a block of 128 that starts at row 0 sets bit 6 of the
  // second word.
  if (row - first_row < rows) words[(row - first_row) / 64] = pow2((row - first_row) % 64);
  return BlockMask::from_words(words[0], words[1]);
}

// A source of width 1 that is neither a sum nor a word's bit.
BlockMask read_mask(const PolyVariant& source, std::size_t first_row, std::size_t rows) {
  if (const auto* column = source.as<PolyVariant::Column>()) {
    const BlockCells cells(column->cells, column->next_row, first_row, rows);
    std::array<std::uint16_t, 8> bits{};
    // Each cell is a byte with its value in bit 0. Shifting by 7 brings that bit to the top of its
    // own byte, and what spills over lands below the top bit of the next one. Sixteen rows make
    // one 16-bit piece of the mask, so the block needs at least 16 rows.
    for (std::size_t i = 0; i < rows / 16; ++i) {
      bits[i] = byte_top_bits(shift_left<64>(V128::load(cells.data() + 16 * i), 7));
    }
    return BlockMask::load(bits.data());
  }
  // In a block without the last row `row_mask` is zero, and its complement is one on every row.
  if (source.as<PolyVariant::LastRowTerm>() != nullptr) return ~row_mask(source.row_count() - 1, first_row, rows);
  return row_mask(source.only_row().value(), first_row, rows);
}

template <class F, CellType Cell>
void widen_cells(const void* cells, std::span<F> out) {
  if constexpr (std::same_as<F, B256>) {
    lift_column<Cell>(cells, out);
  } else if constexpr (Cell::BITS <= F::BITS) {
    embed_block<F, Cell>(cells, out);
  } else {
    // `visit_cell_type` needs this function to compile for cell types that do not fit F, so the
    // mismatch is caught when the code runs and not when it is built.
    ZORVEK_CHECK(false, "a column is wider than its lane field");
  }
}

template <class F>
void read_rows(const PolyVariant& source, std::size_t first_row, std::span<F> out) {
  if (const auto* column = source.as<PolyVariant::Column>()) {
    const BlockCells cells(column->cells, column->next_row, first_row, out.size());
    visit_cell_type(column->cells.type,
                    [&]<class Cell>(std::type_identity<Cell>) { widen_cells<F, Cell>(cells.data(), out); });
  } else {
    // Sources that are not columns have no cells to convert, so their values are computed row by
    // row.
    for (std::size_t r = 0; r < out.size(); ++r) out[r] = LaneRuns<F>::narrow(source.value_at(first_row + r));
  }
}

}  // namespace

CosetTables::CosetTables(const SkipPlan& plan) {
  if (plan.k < BitExtension<B8>::MIN_K) return;
  for (std::size_t coset = 0; coset < plan.m; ++coset) {
    // `holds` is true for a first stretch of the cosets and false from there on, so an index into
    // `narrow` is still the coset number. For k = 6 it takes cosets 0 to 3, as 3 * 64 = 192 is
    // below 256 and 4 * 64 is not.
    if (BitExtension<B8>::holds(plan.k, coset)) narrow.emplace_back(plan.k, coset);
    wide.emplace_back(plan.k, coset);
  }
}

BitSources::BitSources(const SkipWorkPlan& work, std::vector<SourceIndex> indices)
    : k_(work.plan.k), indices_(std::move(indices)), masks_(indices_.size()) {
  // Bits of the same words, read with the same row shift, share one entry, so that a load
  // transposes those words once however many of their bits are wanted.
  std::map<std::tuple<std::uintptr_t, ColumnType, bool>, std::size_t> column_index;
  for (std::size_t slot = 0; slot < indices_.size(); ++slot) {
    const LoweredSource& source = work.sources[indices_[slot]];
    if (const auto* linear = std::get_if<LinearSource>(&source)) {
      for (std::size_t i = 0; i < linear->indices.size(); ++i) {
        // On bits a sum is an exclusive or, so a child with coefficient one is recorded as a pair
        // and a zero coefficient needs no entry. Slots are visited in ascending order, which puts
        // the pairs of a child sum before those of a sum that uses it.
        if (linear->coefficients[i].is_one()) additions_.emplace_back(slot, slot_of(linear->indices[i]));
      }
    } else if (const auto* bit = std::get<PolyVariant>(source).as<PolyVariant::WordBit>()) {
      const auto [entry, is_new] = column_index.try_emplace(
          {reinterpret_cast<std::uintptr_t>(bit->words.data), bit->words.type, bit->next_row}, word_columns_.size());
      if (is_new) word_columns_.push_back({.words = bit->words, .next_row = bit->next_row});
      word_columns_[entry->second].bits.emplace_back(slot, bit->pos);
    } else {
      other_sources_.emplace_back(slot, &std::get<PolyVariant>(source));
    }
  }
}

std::size_t BitSources::slot_of(SourceIndex source) const { return position_in(indices_, source); }

void BitSources::load(std::size_t block) {
  const std::size_t rows = pow2(k_);
  const std::size_t first_row = block * rows;
  // The sums accumulate into their masks, so what the previous block left there must go.
  std::ranges::fill(masks_, BlockMask{});
  for (const WordColumn& column : word_columns_) {
    const std::size_t first_word = first_row + (column.next_row ? 1 : 0);
    const BitPlanes low = read_bit_planes(column.words, first_word);
    // A mask has two 64-bit halves, and the second is read only for blocks of more than 64 rows.
    const BitPlanes high = rows > 64 ? read_bit_planes(column.words, first_word + 64) : BitPlanes{};
    for (const auto& [slot, pos] : column.bits) masks_[slot] = BlockMask::from_words(low[pos], high[pos]);
  }
  for (const auto& [slot, source] : other_sources_) masks_[slot] = read_mask(*source, first_row, rows);
  // This must come after the loops above, which fill the masks of the stored sources. The order of
  // the pairs completes an inner sum before it is added to an outer one.
  for (const auto& [sum, child] : additions_) masks_[sum] ^= masks_[child];
}

// `bits_` is initialised from `factors_`, so `factors_` has to stay declared before it.
template <class F>
BlockSources<F>::BlockSources(const SkipWorkPlan& work, const CosetTables& tables, std::vector<SourceIndex> factors)
    : work_(work),
      tables_(tables),
      block_size_(work.plan.block_size()),
      factors_(ascending_set(std::move(factors))),
      bits_(work, sources_read(work, factors_, true)) {
  const auto is_bit = [&](SourceIndex source) { return work.source_widths[source] == 1; };
  std::unordered_map<SourceIndex, std::size_t> word_runs;
  for (const SourceIndex factor : factors_) {
    if (!is_bit(factor)) word_runs.emplace(factor, word_runs.size());
  }
  // The run count is rounded up to whole packs. With a PACK of 4, five word factors take runs 0 to
  // 4, runs 5 to 7 are padding, and both the first word that is only a summand and the first bit
  // factor get run 8, in `rows_` and `values_` respectively.
  pack_cosets_.resize(div_ceil(word_runs.size(), PACK));
  std::size_t row_runs = pack_cosets_.size() * PACK;
  std::size_t value_runs = row_runs;

  const auto place_of = [&](SourceIndex source) {
    return Place{.is_bit = is_bit(source), .index = is_bit(source) ? bits_.slot_of(source) : word_runs.at(source)};
  };
  for (const SourceIndex factor : factors_) {
    places_.push_back(place_of(factor));
    // A word factor has the same run number in both buffers, which lets a pack be transformed from
    // one to the other as a single stretch.
    value_runs_.push_back(is_bit(factor) ? value_runs++ : places_.back().index);
  }
  // Ascending order matters here: `place_of` looks up the run of a word child, which must have
  // been assigned before its sum is reached.
  for (const SourceIndex index : sources_read(work, factors_, false)) {
    if (!word_runs.contains(index)) word_runs.emplace(index, row_runs++);
    WordSource word{.stored = std::get_if<PolyVariant>(&work.sources[index]), .run = word_runs.at(index)};
    if (const auto* linear = std::get_if<LinearSource>(&work.sources[index])) {
      for (std::size_t i = 0; i < linear->indices.size(); ++i) {
        word.summands.push_back({place_of(linear->indices[i]), LaneRuns<F>::narrow(linear->coefficients[i])});
      }
    }
    words_.push_back(std::move(word));
  }
  // Both buffers get their final size here. Callers keep pointers from `values`, which a later
  // resize could invalidate.
  rows_.resize(row_runs * block_size_);
  values_.resize(value_runs * block_size_);
  if (PACK > 1 && !words_.empty()) {
    for (std::size_t i = 0; i < work.plan.domain_size(); ++i) omega_.push_back(cantor_point<F>(i));
  }
}

template <class F>
std::size_t BlockSources<F>::slot_of(SourceIndex factor) const {
  return position_in(factors_, factor);
}

template <class F>
void BlockSources<F>::load(std::size_t block) {
  bits_.load(block);
  for (const WordSource& word : words_) {
    if (word.stored != nullptr) {
      read_rows(*word.stored, block * block_size_, rows_of(word.run));
    } else {
      sum_rows(word.summands, rows_of(word.run));
    }
  }
  // The rows are fresh values again, so no pack may be taken for already interpolated or
  // evaluated.
  std::ranges::fill(pack_cosets_, std::nullopt);
}

template <class F>
void BlockSources<F>::sum_rows(std::span<const Summand> summands, std::span<F> out) {
  std::ranges::fill(out, F::zero());
  for (const auto& [place, coefficient] : summands) {
    if (!place.is_bit) {
      LaneRuns<F>::add_scaled(out, coefficient, rows_of(place.index).data());
      continue;
    }
    const auto mask = std::bit_cast<std::array<std::uint64_t, 2>>(bits_.mask(place.index));
    // The bit picks zero or the coefficient by index, which spares a multiplication and a branch
    // on the data for each row.
    const std::array<F, 2> multiples{F::zero(), coefficient};
    for (std::size_t r = 0; r < out.size(); ++r) out[r] += multiples[(mask[r / 64] >> (r % 64)) & 1];
  }
}

template <class F>
void BlockSources<F>::extend(std::size_t slot, std::size_t coset) {
  const Place place = places_[slot];
  if (place.is_bit) {
    extend_bits(bits_.mask(place.index), coset,
                std::span(values_).subspan(value_runs_[slot] * block_size_, block_size_));
  } else {
    extend_pack(place.index / PACK, coset);
  }
}

template <class F>
void BlockSources<F>::extend_bits(BlockMask mask, std::size_t coset, std::span<F> out) const {
  if constexpr (std::same_as<F, B8>) {
    tables_.narrow[coset].extend(mask, out);
  } else if constexpr (std::same_as<F, B16>) {
    tables_.wide[coset].extend(mask, out);
  } else {
    // The table yields B16 values, which are then embedded in the wider field, so no tables are
    // needed for the larger fields.
    std::array<B16, MAX_BLOCK_SIZE> values;
    tables_.wide[coset].extend(mask, std::span(values).first(block_size_));
    widen_cells<F, B16>(values.data(), out);
  }
}

template <class F>
void BlockSources<F>::extend_pack(std::size_t pack, std::size_t coset) {
  const std::optional<std::size_t> previous = std::exchange(pack_cosets_[pack], coset);
  // Another factor of the same pack has already brought this one to the coset.
  if (previous == coset) return;
  // No previous coset, or coset 0, means that `rows_` still holds row values. For cosets 0, 1, 2
  // the steps are a copy, then an inverse and a forward transform, then a forward transform alone.
  const bool interpolated = previous.value_or(0) != 0;
  const std::size_t cells = PACK * block_size_;
  const std::span<F> rows = std::span(rows_).subspan(pack * cells, cells);
  const std::span<F> out = std::span(values_).subspan(pack * cells, cells);

  if (coset == 0) {
    std::ranges::copy(rows, out.begin());
  } else if constexpr (PACK == 1) {
    if (!interpolated) AdditiveNtt<F>::inverse(rows, F::zero());
    std::ranges::copy(rows, out.begin());
    AdditiveNtt<F>::forward(out, cantor_point<F>(coset * block_size_));
  } else if constexpr (F::BITS >= B32::BITS) {  // narrower fields meet only bits
    // One packed word holds the same row of each source in the pack, so one transform of 2^k words
    // serves them all. Once interpolated, `rows_` keeps the coefficients in this transposed order,
    // and the later copy back into `scratch` needs no transposition.
    std::array<PackedLanes<F>, MAX_BLOCK_SIZE> scratch;
    const std::span words = std::span(scratch).first(block_size_);
    if (interpolated) {
      std::memcpy(words.data(), rows.data(), rows.size_bytes());
    } else {
      pack_transposed<F>(rows.data(), words);
      packed_ntt_inverse<F>(words, omega_);
      std::memcpy(rows.data(), words.data(), rows.size_bytes());
    }
    packed_ntt_forward<F>(words, omega_, coset * block_size_, out.data());
  }
}

// The member templates are defined in this file, so a field used elsewhere must be instantiated
// here.
template class BlockSources<B8>;
template class BlockSources<B16>;
template class BlockSources<B32>;
template class BlockSources<B64>;
template class BlockSources<B128>;
template class BlockSources<B256>;

}  // namespace zorvek
