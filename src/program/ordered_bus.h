// Ordered buses. On a Permutation bus whose keys hold an EmitRank element, the emissions of each side are ranked
// 0, 1, 2, ... across its endpoints, and the key of rank k holds the label g^k, for a g of prime order p. The bus then
// balances only if both sides emit the same keys in the same order. A verifier must be able to rank the rows from the
// program alone, so an ordered endpoint has no selector or a pinned one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "program/bus.h"
#include "program/fixed_column.h"

namespace zorvek {

// p. A side emits fewer than p times, or its labels would repeat.
inline constexpr std::uint64_t RANK_ORDER = 67280421310721;

// The rows origin + j * stride + o, for j < count and o in ones (ascending, below stride).
struct RankSegment {
  std::vector<std::uint64_t> ones{};
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
  std::uint64_t origin = 0;

  bool operator==(const RankSegment&) const = default;
};

// The rows on which an endpoint emits: ascending, and inside the table. A plain list of rows is a segment of count 1.
using RowSet = std::vector<RankSegment>;

std::uint64_t ordered_side_emit_count(const RowSet& rows);

// The k-th emitting row has rank start + k.
struct RankClock {
  std::shared_ptr<const RowSet> rows{};  // never null; endpoints with one selector share it
  std::uint64_t start = 0;
  std::size_t num_vars = 0;

  // Calls visit(row) for every emitting row, in rank order.
  template <typename Visit>
  void for_each_row(Visit&& visit) const {
    for (const RankSegment& segment : *rows) {
      for (std::uint64_t j = 0; j < segment.count; ++j) {
        for (const std::uint64_t offset : segment.ones) visit(segment.origin + (j * segment.stride) + offset);
      }
    }
  }
};

// One entry an endpoint of a table, empty where the endpoint is not ordered.
using RankClocks = std::vector<std::optional<RankClock>>;

enum class HeightKind : std::uint8_t {
  Unknown,  // a chiplet before its witness exists
  Chiplet,  // the prover chose the height
  Main,     // the statement fixes the height
};

struct OrderedBusTable {
  HeightKind height_kind = HeightKind::Unknown;
  std::size_t num_vars = 0;  // unless the height is unknown
  std::span<const PermutationCheck> endpoints{};
  std::span<const FixedColumn> fixed_columns{};
};

// total + count, unless that reaches p.
Result<std::uint64_t> add_rank_count(std::uint64_t total, std::uint64_t count);

// The rules of ordered endpoints, and the limit on every side whose total is known, for one table.
Result<void> check_ordered_buses(const OrderedBusTable& table);

// The same over several tables, and then: where both totals of a bus are known, they are equal.
Result<void> check_ordered_buses_balance(std::span<const OrderedBusTable> tables);

// The rules and the limit, but not the balance, over tables of known height. Returns each table's clocks; ranks run
// through the tables in the order given.
Result<std::vector<RankClocks>> assign_rank_clocks(std::span<const OrderedBusTable> tables);

}  // namespace zorvek
