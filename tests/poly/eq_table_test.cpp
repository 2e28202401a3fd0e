/*
 * Ties the weight tables to independent computations of the same sums. A table's weighted sum over
 * a column must equal the scale times that column folded by the point, and the packed table's sum
 * over the set bits of a group must equal the weighted sum of its cells.
 */
#include "poly/eq_table.h"

#include <gtest/gtest.h>

#include "platform/worker_pool.h"
#include "support/random.h"

namespace zorvek {
namespace {

TEST(EqTable, WeighsRowsAsFoldingDoesOnAnyNumberOfWorkers) {
  test::Random random(2);
  WorkerPool pool(3);
  // No variables give a table of one row that holds just the scale; 15 give 32768 rows.
  for (const std::size_t num_vars : {0, 1, 5, 15}) {
    const std::vector<B256> point = random.vector<B256>(num_vars);
    const B256 scale = random.b256();
    const EqTable table = eq_table(point, scale);
    const std::size_t row = random.below(table.size());
    EXPECT_EQ(table[row], scale * eq_at_row(point, row));

    Buffer<B256> column(table.size());
    B256 value{};
    // Fills the column and sums it in one pass, before the folding below overwrites it.
    for (std::size_t x = 0; x < table.size(); ++x) value += table[x] * (column[x] = random.b256());
    pool.run([&] {
      EXPECT_TRUE(eq_table_parallel(point, scale) == table);
      for (const B256& r : point) fold_table_in_place(column, r);
    });
    ASSERT_EQ(column.size(), 1U);
    EXPECT_EQ(scale * column[0], value);
  }
}

TEST(EqTable, PackedWeightsOfBitsSumToTheWeightedCells) {
  test::Random random(3);
  const auto point = random.vector<TowerB256>(8);
  const auto group = random.next<TowerB256>();
  for (const ColumnType type : COLUMN_TYPES) {
    const std::size_t bits = column_type_bits(type);
    const std::vector<B256> coordinates = from_tower(std::span(point).first(packed_eq_coordinates(type)));
    B256 expected{};
    for (std::size_t c = 0; c < 256 / bits; ++c) {
      TowerB256 cell{};
      // Bit o of cell c is bit c * bits + o of the group: with 8-bit cells, cell 3 takes bits 24
      // to 31.
      for (std::size_t o = 0; o < bits; ++o) cell += group.bit(c * bits + o) ? TowerB256::unit(o) : TowerB256{};
      expected += eq_at_row(coordinates, c) * from_tower(cell);
    }
    const auto table = packed_eq_table(type, point);
    TowerB256 sum{};
    for (std::size_t j = 0; j < 256; ++j) sum += group.bit(j) ? table[j] : TowerB256{};
    EXPECT_EQ(from_tower(sum), expected) << bits;
  }
}

}  // namespace
}  // namespace zorvek
