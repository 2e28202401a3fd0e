/*
 * Checks claim_values against sums computed directly from their definition. CommittedTables
 * supplies a random table, its claim point and the expected values, and helper_values supplies the
 * helper planes' sums that claim_values takes as input. Each comparison is made on the calling
 * thread and again inside a pool of three workers.
 */
#include "claims/claim_values.h"

#include <gtest/gtest.h>

#include <atomic>

#include "claims/committed_tables.h"
#include "field/sequences.h"
#include "platform/worker_pool.h"
#include "support/statement.h"

namespace zorvek {
namespace {

// What the zerocheck has found.
std::vector<B256> helper_values(const test::CommittedTables::Table& table) {
  // The planes lie one after another with one cell per row. Four planes of 16 rows start at cells
  // 0, 16, 32 and 48, and each gives one weighted sum, in plane order.
  std::vector<B256> values;
  const std::size_t rows = table.row_weights.size();
  for (std::size_t first = 0; first < table.planes.size(); first += rows) {
    values.push_back(dot_product(std::span(table.planes).subspan(first, rows), table.row_weights));
  }
  return values;
}

void expect_plain_values(std::size_t num_vars, bool zero_knowledge) {
  SCOPED_TRACE(testing::Message() << num_vars << " variables, zero knowledge " << zero_knowledge);
  const test::CommittedTables committed(std::array{test::mixed_table(num_vars, 4)}, test::quick_config(zero_knowledge));
  const auto& table = committed.tables[0];
  const std::vector<B256> expected = committed.claimed_values(0);
  const auto compute = [&] {
    return claim_values(committed.pool.tables[0], committed.sources, table.columns, helper_values(table), table.point,
                        {})
        .value();
  };
  for (const SecretVector<B256>& values : {compute(), WorkerPool(3).run(compute)}) {
    // The sizes must agree before the loop, which indexes both vectors by the first one's length.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], expected[i]) << "value " << i;
  }
}

TEST(ClaimValues, AreTheWeightedSumsOfEverySlotAtTheRowAndTheNext) {
  // With 0 variables the table has one row, which is its own next row. At 7 variables the claim
  // point comes from a skip plan, which CommittedTables uses from 5 variables on.
  for (const std::size_t num_vars : {0, 1, 4, 7}) {
    for (const bool zero_knowledge : {false, true}) expect_plain_values(num_vars, zero_knowledge);
  }
}

TEST(ClaimValues, TheNextRowCrossesFromBlockToBlock) { expect_plain_values(13, true); }

TEST(ClaimValues, Failures) {
  const test::CommittedTables committed(std::array{test::mixed_table(2, 2)}, test::quick_config(true));
  const auto& table = committed.tables[0];
  const std::span<const PolyVariant> columns = table.columns;
  // The table has two helper planes, so the valid call has the full columns and two helper values.
  // Each call below departs from it in one respect, and the zero helper values do not matter to
  // the checks.
  const auto failure = [&](std::span<const PolyVariant> unit_columns, std::size_t helpers, CancelFlag cancel = {}) {
    return claim_values(committed.pool.tables[0], committed.sources, unit_columns, std::vector<B256>(helpers),
                        table.point, cancel)
        .error();
  };
  EXPECT_EQ(failure(columns.subspan(1), 2).text(), "Invariant violation: pe01");
  EXPECT_EQ(failure(columns, 1).text(), "Invariant violation: lp16");
  // The flag is set before the call and the other input is valid, so cancellation is the one
  // possible cause of the error.
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(is_cancellation(failure(columns, 2, CancelFlag(&requested))));
}

}  // namespace
}  // namespace zorvek
