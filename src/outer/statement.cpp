#include "outer/statement.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {
namespace {

std::vector<LinearForm> balance_rows(std::span<const TableStatement> tables) {
  std::map<std::optional<std::string_view>, LinearForm> by_key;
  for (const TableStatement& table : tables) {
    for (const BalanceRecord& record : table.balance_records) by_key[record.key] += record.claim;
  }
  std::vector<LinearForm> rows;
  rows.reserve(by_key.size());
  for (auto& [key, row] : by_key) rows.push_back(std::move(row));
  return rows;
}

}  // namespace

std::size_t OuterStatement::row_count() const {
  std::size_t count = batch.row_count() + balance_rows.size();
  for (const TableStatement& table : tables) count += table.row_count();
  return count;
}

Result<OuterStatement> build_outer_statement(const FoldPool& pool, std::span<const TableProof> tables,
                                             const BusChallenges& challenges, const PublishedBatch& batch,
                                             CancelFlag cancel) {
  OuterStatement statement;
  for (const TableProof& proof : tables) {
    ZORVEK_TRY(cancel.poll());
    statement.tables.push_back(
        ZORVEK_TRY(build_table_statement(proof, challenges, statement.pad_length, statement.wire_count, cancel)));
    statement.pad_length = statement.tables.back().pad.end;
    statement.wire_count += statement.tables.back().wire_count();
  }
  statement.batch = ZORVEK_TRY(
      build_batch_statement(pool, statement.tables, batch, statement.pad_length, statement.wire_count, cancel));
  statement.pad_length += BATCH_DEGREE * batch.point.size();
  statement.wire_count += statement.batch.wire_count();
  statement.balance_rows = balance_rows(statement.tables);
  return statement;
}

std::vector<B256> row_scales(std::span<const B256> challenges, std::size_t count) {
  ZORVEK_CHECK(challenges.size() == ceil_log2(count), "linear batch takes ceil(log2(affine rows)) challenges");
  std::vector<B256> scales(count, B256::one());
  for (std::size_t j = 0; j < challenges.size(); ++j) {
    const B256Multiplier challenge(challenges[j]);
    for (std::size_t i = pow2(j); i < std::min(pow2(j + 1), count); ++i) scales[i] = challenge * scales[i - pow2(j)];
  }
  return scales;
}

Result<LinearizedStatement> build_linearized_statement(const OuterStatement& statement, std::span<const B256> scales,
                                                       CancelFlag cancel) {
  ZORVEK_CHECK(scales.size() == statement.row_count(), "scale count does not match the statement rows");
  const auto take = [&](std::size_t count) { return std::exchange(scales, scales.subspan(count)).first(count); };

  LinearizedStatement sum = ZORVEK_TRY(LinearizedStatement::create(statement.pad_length, statement.wire_count, cancel));
  for (const TableStatement& table : statement.tables) {
    ZORVEK_TRY(lower_table_claims(table, take(table.row_count()), sum, cancel));
  }
  ZORVEK_TRY(lower_batch_claims(statement.tables, statement.batch, take(statement.batch.row_count()), sum, cancel));
  for (const LinearForm& row : statement.balance_rows) sum.accumulate(take(1)[0], row);
  return sum;
}

}  // namespace zorvek
