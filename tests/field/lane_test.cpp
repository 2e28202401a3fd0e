/*
 * Holds the word fields B8 to B64 against the slow oracles and the conversions between bases
 * against each other. The typed tests draw a few samples per field and check products, inverses,
 * traces and tower coordinates, then blocks against single cells. Pinned table rows fix the choice
 * of basis, which the identities alone leave open. The run tests send cells of each column type
 * through one helper, which compares every output in B256.
 */
#include "field/lane.h"

#include <gtest/gtest.h>

#include "base/bits.h"
#include "definitions.h"
#include "field/column_type.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

template <typename F>
class Lane : public testing::Test {};
using WordFields = testing::Types<B8, B16, B32, B64>;
TYPED_TEST_SUITE(Lane, WordFields);

template <WordField F>
std::vector<F> samples() {
  // Twelve random values and the three edge cases make 15 samples, so a pairwise test covers 225
  // products.
  std::vector<F> values = Random(1).vector<F>(12);
  values.insert(values.end(), {F::zero(), F::one(), F{std::numeric_limits<typename F::Word>::max()}});
  return values;
}

TYPED_TEST(Lane, ProductsAndTheirImages) {
  using F = TypeParam;
  for (const F a : samples<F>()) {
    // Zero has no inverse and its product is zero whatever inverse returns, so the expectation
    // splits there.
    EXPECT_EQ(a * inverse(a), a.is_zero() ? F::zero() : F::one());
    for (const F b : samples<F>()) {
      EXPECT_EQ(a * b, slow_product(a, b));
      EXPECT_EQ(lift(a * b), lift(a) * lift(b));
      EXPECT_TRUE(to_tower(a * b) == tower_product(to_tower(a), to_tower(b), F::BITS));
    }
  }
}

TYPED_TEST(Lane, TowerCoordinates) {
  using F = TypeParam;
  for (const F a : samples<F>()) {
    const typename F::Word coordinates = to_tower(a);
    EXPECT_EQ(lane_from_tower<F>(coordinates), a);
    EXPECT_EQ(from_tower(TowerB128::from_integer(coordinates)), lift(a));
    EXPECT_EQ(absolute_trace(a), !slow_trace(a).is_zero());
    for (std::size_t p = 0; p < F::BITS; ++p) EXPECT_EQ(tower_bit(a, p), ((coordinates >> p) & 1) != 0);

    const B256 wide(lift(a));
    // A wide value belongs to F exactly when its tower coordinates from F::BITS up are zero. Each
    // added basis element sets one of them: the first outside F, the last of the low half, and the
    // first of the high half.
    EXPECT_EQ(narrow_to_lane<F>(wide), a);
    for (const std::size_t outside : {F::BITS, std::size_t{127}, std::size_t{128}}) {
      EXPECT_FALSE(narrow_to_lane<F>(wide + tower_basis_element<B256>(outside)));
    }
  }
}

TYPED_TEST(Lane, TowerBlocks) {
  using F = TypeParam;
  // 37 is 2 * 16 + 5, so a conversion that works in blocks of 8 or 16 also has a tail to handle.
  const auto cells = Random(2).vector<F>(37);
  std::vector<typename F::Word> coordinates(cells.size());
  to_tower_block<F>(cells.data(), coordinates);
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(coordinates[i], to_tower(cells[i]));
  std::vector<F> back(cells.size());
  lane_from_tower_block<F>(coordinates.data(), back);
  EXPECT_EQ(back, cells);
}

TEST(LaneTables, KnownRows) {
  using Bytes = std::array<std::uint8_t, 8>;
  // Row i is the image of bit i, and the first two tables undo each other. TOWER_TO_LANE row 1 is
  // 0xE4, bits 2, 5, 6 and 7, and those rows of LANE_TO_TOWER give 0x5E ^ 0x94 ^ 0xE8 ^ 0x20 =
  // 0x02. The masks are the transpose: 0x0B names rows 0, 1 and 3, the ones with bit 0 set.
  EXPECT_EQ(LANE_TO_TOWER<B8>, (Bytes{0x01, 0x1B, 0x5E, 0xB3, 0xE4, 0x94, 0xE8, 0x20}));
  EXPECT_EQ(TOWER_TO_LANE<B8>, (Bytes{0x01, 0xE4, 0x4D, 0x1D, 0xFA, 0x80, 0x4A, 0x97}));
  EXPECT_EQ(TOWER_BIT_MASKS<B8>, (Bytes{0x0B, 0x0E, 0x34, 0x46, 0x2E, 0xD8, 0x54, 0x78}));
  EXPECT_EQ(LANE_TO_TOWER<B16>[1], 0x112A);
  EXPECT_EQ(LANE_TO_TOWER<B32>[1], 0xF03F2E3B);
  EXPECT_EQ(LANE_TO_TOWER<B64>[1], 0x0564EC7EA53EFDEBU);
  EXPECT_EQ(TOWER_TO_LANE<B16>[15], 0x5E35);
  EXPECT_EQ(TOWER_TO_LANE<B32>[3], 0x7ECDA763U);
  EXPECT_EQ(TOWER_TO_LANE<B64>[2], 0x033CE8BEDDC8A656U);
  EXPECT_EQ(LIFT<B8>.back(), B128(0x512625B1F09FA87E, 0x93252331BF042B11));
  EXPECT_EQ(LIFT<B16>.back(), B128(0xB159A4D40F1F682A, 0x641115F3A46427CB));
  EXPECT_EQ(LIFT<B32>.back(), B128(0x94B9A6785A2EE19F, 0x9AFB292301A3C5E6));
  EXPECT_EQ(LIFT<B64>.back(), B128(0xBAB5A199C7549A6F, 0xE774E554053ECBCA));

  EXPECT_EQ(embed<B16>(B8{2}), B16{0xCE53});
  EXPECT_EQ(embed<B32>(B8{2}), B32{0xA2E260CA});
  EXPECT_EQ(embed<B32>(B16{2}), B32{0x678529BE});
  EXPECT_EQ(embed<B64>(B8{0x80}), B64{0x534816EE5CDCC0D8});
  EXPECT_EQ(embed<B64>(B16{0x8000}), B64{0xEDCF3B832AA1E417});
  EXPECT_EQ(embed<B64>(B32{0x80000000}), B64{0x0F0D3F59CC064F91});
}

// Each run is read from an odd address that ends its allocation, and written in front of a slot that must not change.
template <CellType From, typename Out, typename Run, typename Widen>
void check_runs(Run run, Widen widen) {
  Random random(3);
  // 15, 16 and 17 lie around one block of sixteen cells, and 65 leaves a single cell after 64. For
  // 0 the run starts one past the end of its only byte, so nothing may be read.
  for (const std::size_t count : {0, 1, 15, 16, 17, 65}) {
    const std::vector<std::uint8_t> bytes = random.bytes(1 + count * sizeof(From));
    std::vector<Out> out = random.vector<Out>(count + 1);
    const Out guard = out.back();
    run(bytes.data() + 1, std::span(out).first(count));
    EXPECT_EQ(out.back(), guard);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(widen(out[i]), B256(lift(load_unaligned<From>(&bytes[1 + i * sizeof(From)]))))
          << From::BITS << " bits into " << Out::BITS << ", cell " << i << " of " << count;
    }
  }
}

TEST(LaneRuns, EveryTypeIntoEveryWiderField) {
  for (const ColumnType type : COLUMN_TYPES) {
    visit_cell_type(type, [&]<typename From>(std::type_identity<From>) {
      EXPECT_EQ(COLUMN_TYPE_OF<From>, type);
      EXPECT_EQ(element_size(type), sizeof(From));
      // The packed coordinates count the doublings from a cell to 256 bits: five for an 8-bit
      // cell, as 8 << 5 is 256.
      EXPECT_EQ(From::BITS << packed_eq_coordinates(type), 256U);

      const auto lifted = [](auto value) { return B256(lift(value)); };
      check_runs<From, B128>([&](const void* cells, auto out) { lift_block(type, cells, out); }, lifted);
      check_runs<From, B256>([&](const void* cells, auto out) { lift_column(type, cells, out); }, std::identity{});
      // The argument only carries the type To. The constexpr test keeps embeddings into a narrower
      // field from being instantiated.
      const auto check_embedding = [&]<typename To>(To) {
        if constexpr (From::BITS <= To::BITS) check_runs<From, To>(embed_block<To, From>, lifted);
      };
      std::apply([&](auto... to) { (check_embedding(to), ...); }, std::tuple<B8, B16, B32, B64, B128>{});
    });
  }
  EXPECT_FALSE(column_type_from_code(6));
}

TEST(LaneRuns, ABitCellCountsByItsLowBit) {
  EXPECT_EQ(lift(Bit{0xFE}), B128::zero());
  EXPECT_EQ(lift(Bit{0x03}), B128::one());
}

TEST(ByteTable, MissingRowsAreZero) {
  Random random(4);
  const auto rows = random.next<std::array<std::uint32_t, 11>>();
  // Three bytes cover 24 bits but there are 11 rows, so the second byte mixes rows 8 to 10 with
  // five missing ones, and the third has none.
  const ByteTable<std::uint32_t, 3> table(rows);
  for (int trial = 0; trial < 32; ++trial) {
    const std::uint64_t word = random.word();
    EXPECT_EQ(table(word), apply_rows(rows, word));
  }
}

}  // namespace
}  // namespace zorvek::test
