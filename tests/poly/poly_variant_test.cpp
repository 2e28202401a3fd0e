/*
 * Checks each kind of polynomial source against its definition. Single values are compared with
 * hand-computed cells, and those values then serve as the reference for the chunked inner
 * products, including runs that wrap from the last row to the first. The other tests cover the
 * identity of sources, their shift by one row, and the height check of a trace. The fixture's
 * buffers are shared by the sources, which refer to them by address.
 */
#include "poly/poly_variant.h"

#include <gtest/gtest.h>

#include "base/check.h"
#include "support/random.h"

namespace zorvek {
namespace {

using P = PolyVariant;
constexpr std::size_t ROWS = 8;

class Sources : public testing::Test {
 protected:
  // At an odd address, and with stray high bits in the `Bit` cells.
  ColumnBuffer cells(ColumnType type) const { return {type, bytes.data() + 1, ROWS}; }

  // Must stay the first member: the initializers of bytes and values draw from it, and members are
  // initialized in order of declaration.
  test::Random random{1};
  // One byte for the odd offset, then 16 per row, enough for the widest cells, those of B128.
  std::vector<std::uint8_t> bytes = random.bytes(1 + 16 * ROWS);
  std::vector<B256> values = random.vector<B256>(ROWS);
  // Row 3 occurs twice and row 4 not at all, so the gathering is no permutation.
  std::vector<std::uint64_t> index{3, 3, 0, 7, 1, 2, 6, 5};
};

TEST_F(Sources, EachKindHasItsValues) {
  const ColumnBuffer words = cells(ColumnType::B16);
  const auto word = [&](std::size_t row) { return B256(lift(words.load<B16>(row))); };
  // Keeps the lowest bit, which turns a popcount into a parity.
  const auto bit = [](unsigned value) { return B256(B128(value & 1, 0)); };
  const B256 one = B256::one();
  const B256 p = values[0];
  const B256 q = values[1];
  // Row r of a one-byte column is bytes[r + 1]. The flag true reads the following row, so row 7
  // wraps to row 0. In EqIndicator the first coordinate belongs to the lowest bit of the row: row
  // 1 gives p * (one + q). Gathered row 3 reads index[3], which is 7, and Strided row 2 reads 1 +
  // 2 * 2 = 5.
  const struct {
    P source;
    std::size_t row;
    B256 value;
  } cases[] = {
      {P::Column{cells(ColumnType::Bit)}, 2, bit(bytes[3])},
      {P::Column{words}, 7, word(7)},
      {P::Column{words, true}, 6, word(7)},
      {P::Column{words, true}, 7, word(0)},
      {P::WordBit{cells(ColumnType::B8), 0}, 4, bit(std::popcount(bytes[5] & 0x0BU))},
      {P::WordBit{cells(ColumnType::B8), 5, true}, 7, bit(std::popcount(bytes[1] & 0xD8U))},
      {P::B256Column{values, true}, 7, values[0]},
      {P::EqIndicator{values[2], {p, q}}, 1, values[2] * p * (one + q)},
      {P::EqIndicator{p, {}}, 0, p},
      {P::row_indicator(6, 3), 6, one},
      {P::row_indicator(6, 3), 3, B256{}},
      {P::LastRowTerm{3, p}, 7, p + one},
      {P::LastRowTerm{3, p}, 6, one},
      {P::ByteParity{{cells(ColumnType::Bit), {ColumnType::Bit, &bytes[9], ROWS}}}, 1, bit(bytes[2] ^ bytes[10])},
      {P::Gathered{words, index}, 3, word(7)},
      {P::Strided{words, 1, 2, 4}, 2, word(5)},
      {P::Cyclic{words, 3}, 6, word(1)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.source.value_at(c.row), c.value) << "case " << &c - cases;

  EXPECT_THROW((void)P(P::Column{words}).value_at(ROWS), CheckFailure);
}

TEST_F(Sources, ChunkSumsEqualTheDefinitionAlsoWhereTheyWrap) {
  std::vector<P> sources{P::EqIndicator{values[0], random.vector<B256>(3)}, P::Gathered{cells(ColumnType::B32), index}};
  for (const bool next_row : {false, true}) {
    sources.emplace_back(P::B256Column{values, next_row});
    for (const ColumnType type : COLUMN_TYPES) {
      sources.emplace_back(P::Column{cells(type), next_row});
      if (type == ColumnType::Bit || type == ColumnType::B128) continue;
      sources.emplace_back(P::WordBit{cells(type), column_type_bits(type) - 1, next_row});
    }
  }
  for (const P& source : sources) {
    // The whole table, an inner run, the last row alone, and an empty run starting past the end,
    // whose sum is zero. With next_row set, the run at 7 reads row 0.
    for (const auto& [start, count] : {std::pair{0, 8}, {2, 3}, {7, 1}, {8, 0}}) {
      const std::vector<B256> weights = random.vector<B256>(count);
      B256 sum{};
      for (int e = 0; e < count; ++e) sum += weights[e] * source.value_at(start + e);
      EXPECT_EQ(source.chunk_inner_product(start, weights), sum) << &source - sources.data() << " from " << start;
    }
  }
}

TEST_F(Sources, IdentityGoesByAddressAndOnlyStoredCellsShift) {
  // Equal contents at another address make another source. The two row indicators below hold no
  // column, so they compare by their parameters.
  const std::vector<B256> copy = values;
  EXPECT_NE(P(P::B256Column{values}), P(P::B256Column{copy}));
  EXPECT_NE(P(P::Column{cells(ColumnType::B8)}), P(P::Column{cells(ColumnType::B16)}));
  EXPECT_EQ(P::row_indicator(5, 3), P::row_indicator(5, 3));
  EXPECT_EQ(P::row_indicator(5, 3).identity_hash(), P::row_indicator(5, 3).identity_hash());

  const P next = P::WordBit{cells(ColumnType::B32), 9, true};
  EXPECT_EQ(P(P::WordBit{cells(ColumnType::B32), 9}).next_row_image(), next);
  // A source is shifted by one row at most; a second shift has no image, nor has an indicator.
  EXPECT_EQ(next.next_row_image(), std::nullopt);
  EXPECT_EQ(P::row_indicator(0, 3).next_row_image(), std::nullopt);
}

TEST_F(Sources, ATraceTakesOnlyColumnsOfItsHeight) {
  // 2^64 rows do not fit a 64-bit count; an exponent as large as 2^32 gets a message of its own.
  EXPECT_EQ(ColumnTrace::empty(64).error().text(), "Trace invalid parameters: num_rows overflow");
  EXPECT_EQ(ColumnTrace::empty(pow2(32)).error().text(), "Trace invalid parameters: num_vars too large");

  ColumnTrace trace = ColumnTrace::empty(3).value();
  EXPECT_EQ(trace.push_column({ColumnType::B8, bytes.data(), 7}).error().text(),
            "Trace column length mismatch: expected 8, got 7");
}

}  // namespace
}  // namespace zorvek
