/*
 * Evaluates a polynomial from a description of its rows, one row at a time or as a weighted sum
 * over a run of rows. Each operation dispatches on the kind held in `kind_`. Weighted sums over
 * stored cells go to a `stored_sum` loop suited to the cell type, while the other kinds fall back
 * on `value_at` for each row. The remaining functions recognise indicators of a single row, derive
 * the next-row form of a source, and hash a source by identity so that duplicates can be found.
 */
#include "poly/poly_variant.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/check.h"
#include "base/overloaded.h"
#include "field/lane.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

// The stored row behind a logical row. The check applies before the step, so with 8 rows a
// next-row read of row 7 gives 0, while row 8 fails.
std::size_t row_read(std::size_t row, bool next_row, std::size_t rows) {
  ZORVEK_CHECK(row < rows, "row outside its source");
  if (!next_row) return row;
  return row + 1 == rows ? 0 : row + 1;
}

// Only the low bit counts, so callers may pass a shifted word without masking it.
B256 from_bit(std::uint64_t bit) { return B256(B128(bit & 1, 0)); }

// The sums below are over stored rows first, first + 1, ..., one for each weight.

B256 sum_where(std::span<const B256> weights, auto&& bit_of) {
  B256 sum{};
  for (std::size_t e = 0; e < weights.size(); ++e) {
    // Negating the bit gives all ones for 1 and zero for 0, so the mask keeps or clears the whole
    // weight without a product or a branch. `bit_of` must return exactly 0 or 1, as any other
    // value would keep parts of a weight.
    const V128 mask = splat<64>(0 - static_cast<std::uint64_t>(bit_of(e)));
    sum += B256(B128(weights[e].lo.bits & mask), B128(weights[e].hi.bits & mask));
  }
  return sum;
}

// The `stored_sum` overloads do not test the row range and know nothing of `next_row`.
// `chunk_inner_product` checks the range, applies the shift and splits off a wrapped row before
// calling them.
B256 stored_sum(const PolyVariant::Column& column, std::size_t first, std::span<const B256> weights) {
  const ColumnBuffer& cells = column.cells;
  return visit_cell_type(cells.type, [&]<class F>(std::type_identity<F>) {
    if constexpr (std::same_as<F, Bit>) {
      return sum_where(weights, [&](std::size_t e) { return cells.data[first + e] & 1; });
    } else if constexpr (!WordField<F>) {
      // Cells of B128 need no lift.
      MixedAccumulator sum;
      for (std::size_t e = 0; e < weights.size(); ++e) sum.add_product(cells.load<F>(first + e), weights[e]);
      return sum.reduce();
    } else {
      // Lifted a run at a time, which costs a fraction of lifting cell by cell.
      MixedAccumulator sum;
      std::array<B128, 64> lifted;
      for (std::size_t done = 0; done < weights.size(); done += lifted.size()) {
        // The last run may be short: 150 weights are taken as 64, 64 and 22.
        const std::size_t count = std::min(lifted.size(), weights.size() - done);
        lift_block<F>(cells.data + (first + done) * sizeof(F), std::span(lifted).first(count));
        for (std::size_t e = 0; e < count; ++e) sum.add_product(lifted[e], weights[done + e]);
      }
      return sum.reduce();
    }
  });
}

B256 stored_sum(const PolyVariant::WordBit& bit, std::size_t first, std::span<const B256> weights) {
  return visit_cell_type(bit.words.type, [&]<class F>(std::type_identity<F>) -> B256 {
    if constexpr (WordField<F>) {
      ZORVEK_CHECK(bit.pos < F::BITS, "bit position outside its word");
      return sum_where(weights, [&](std::size_t e) { return tower_bit(bit.words.load<F>(first + e), bit.pos); });
    } else {
      fail_check("a word bit needs words");
    }
  });
}

B256 stored_sum(const PolyVariant::B256Column& column, std::size_t first, std::span<const B256> weights) {
  B256Accumulator sum;
  for (std::size_t e = 0; e < weights.size(); ++e) sum.add_product(column.values[first + e], weights[e]);
  return sum.reduce();
}

// Matches the kinds with a `next_row` member: `Column`, `WordBit` and `B256Column`.
template <class K>
concept Stored = requires(K kind) { kind.next_row; };

// Passing an earlier result as `hash` continues the chain, so a sequence of any length can be
// hashed piece by piece, and the order of the words matters.
std::size_t hash_of(std::initializer_list<std::uint64_t> words, std::size_t hash = 0) {
  for (const std::uint64_t word : words) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15;
    hash ^= hash >> 32;
  }
  return hash;
}

std::uint64_t address(const void* data) { return reinterpret_cast<std::uintptr_t>(data); }

}  // namespace

PolyVariant PolyVariant::row_indicator(std::size_t row, std::size_t num_vars) {
  EqIndicator indicator{B256::one(), std::vector<B256>(num_vars)};
  // At a 0/1 point each factor of eq is 1 where the bits agree and 0 where they differ. Row 5 of 8
  // becomes the point (1, 0, 1).
  for (std::size_t k = 0; k < num_vars; ++k) indicator.point[k] = from_bit(row >> k);
  return indicator;
}

std::size_t PolyVariant::row_count() const {
  return std::visit(Overloaded{
                        [](const Column& s) { return s.cells.rows; },
                        [](const WordBit& s) { return s.words.rows; },
                        [](const B256Column& s) { return s.values.size(); },
                        [](const EqIndicator& s) { return pow2(s.point.size()); },
                        [](const LastRowTerm& s) { return pow2(s.num_vars); },
                        [](const ByteParity& s) { return s.columns.empty() ? 0 : s.columns.front().rows; },
                        [](const Gathered& s) { return s.index.size(); },
                        [](const Strided& s) { return s.rows; },
                        [](const Cyclic& s) { return s.cells.rows; },
                    },
                    kind_);
}

B256 PolyVariant::value_at(std::size_t row) const {
  return std::visit(
      Overloaded{
          [&](const Column& s) { return B256(s.cells.lifted(row_read(row, s.next_row, s.cells.rows))); },
          [&](const WordBit& s) {
            ZORVEK_CHECK(s.pos < column_type_bits(s.words.type), "bit position outside its word");
            // The shift brings bit `pos` down to bit 0, and `from_bit` drops the bits above it.
            return from_bit(s.words.tower_word(row_read(row, s.next_row, s.words.rows)) >> s.pos);
          },
          [&](const B256Column& s) { return s.values[row_read(row, s.next_row, s.values.size())]; },
          [&](const EqIndicator& s) { return s.scale * eq_at_row(s.point, row); },
          [&](const LastRowTerm& s) { return row == pow2(s.num_vars) - 1 ? s.value + B256::one() : B256::one(); },
          [&](const ByteParity& s) {
            B256 parity{};
            for (const ColumnBuffer& column : s.columns) parity += column.lifted(row);
            return parity;
          },
          [&](const Gathered& s) { return B256(s.cells.lifted(s.index[row_read(row, false, s.index.size())])); },
          [&](const Strided& s) { return B256(s.cells.lifted(s.offset + row * s.stride)); },
          [&](const Cyclic& s) { return B256(s.cells.lifted((row + s.offset) & (s.cells.rows - 1))); },
      },
      kind_);
}

// Reverses `row_indicator`: the point (1, 0, 1) gives 1 + 4 = row 5, and an empty point gives row
// 0. The scale is not looked at, so the value on that row is the scale and need not be 1.
std::optional<std::size_t> PolyVariant::only_row() const {
  const auto* indicator = as<EqIndicator>();
  if (indicator == nullptr) return std::nullopt;
  std::size_t row = 0;
  for (std::size_t j = 0; j < indicator->point.size(); ++j) {
    if (indicator->point[j].is_one()) {
      row |= pow2(j);
    } else if (!indicator->point[j].is_zero()) {
      return std::nullopt;
    }
  }
  return row;
}

std::optional<PolyVariant> PolyVariant::next_row_image() const {
  return std::visit(
      []<class K>(const K& source) -> std::optional<PolyVariant> {
        if constexpr (Stored<K>) {
          K image = source;
          // `exchange` sets the flag in the copy and returns the old one, so a source already read
          // at the next row has no image.
          if (!std::exchange(image.next_row, true)) return image;
        }
        return std::nullopt;
      },
      kind_);
}

B256 PolyVariant::chunk_inner_product(std::size_t start, std::span<const B256> weights) const {
  return std::visit(
      [&]<class K>(const K& source) {
        if constexpr (Stored<K>) {
          const std::size_t rows = row_count();
          // Comparing with rows - start avoids a sum that could overflow.
          ZORVEK_CHECK(start <= rows && weights.size() <= rows - start, "row outside its source");
          const std::size_t first = start + (source.next_row ? 1 : 0);
          // As start + size is at most rows, a shift by one can push only the last weight past the
          // end. With 8 rows, start 4 and 4 weights, a next-row read takes rows 5, 6, 7 and then
          // row 0. The test for no weights must stay: at start = rows the shifted range would
          // exceed the source, and the split below would ask for size - 1 of zero weights.
          if (weights.empty() || first + weights.size() <= rows) return stored_sum(source, first, weights);
          return stored_sum(source, first, weights.first(weights.size() - 1)) + stored_sum(source, 0, weights.last(1));
        } else {
          B256Accumulator sum;
          for (std::size_t e = 0; e < weights.size(); ++e) sum.add_product(value_at(start + e), weights[e]);
          return sum.reduce();
        }
      },
      kind_);
}

// Hashes only fields that `operator==` also compares, so identical sources agree. Cell types and
// lengths are left out and the rare kinds hash to their index alone, so different sources may
// collide and a lookup must still compare them.
std::size_t PolyVariant::identity_hash() const {
  return std::visit(Overloaded{
                        [](const Column& s) { return hash_of({address(s.cells.data), s.next_row}); },
                        [](const WordBit& s) { return hash_of({address(s.words.data), s.pos, s.next_row}); },
                        [](const B256Column& s) { return hash_of({address(s.values.data()), s.next_row}); },
                        [](const EqIndicator& s) {
                          std::size_t hash = hash_of({s.scale.lo.low()});
                          // Each step starts from the hash so far, which makes the order of the
                          // coordinates count.
                          for (const B256& coordinate : s.point) hash = hash_of({coordinate.lo.low(), 1}, hash);
                          return hash;
                        },
                        [&](const auto& /*rare*/) { return kind_.index(); },
                    },
                    kind_);
}

}  // namespace zorvek
