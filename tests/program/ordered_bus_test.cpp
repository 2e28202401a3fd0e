/*
 * Assigns ranks to the endpoints of ordered buses and checks where each endpoint emits, what rank
 * it starts from and which endpoints are refused. Within a bus, requests and responses are counted
 * separately, and each endpoint starts where the previous one on its side stopped. Selectors are
 * pinned fixed columns, so their emitting rows can be worked out without a trace. The last tests
 * cover limits on the totals of a side and the balance between sides.
 */
#include "program/ordered_bus.h"

#include "fixtures.h"

namespace zorvek::test {
namespace {

using enum EmitSide;
using Endpoints = std::vector<PermutationCheck>;
using Pins = std::vector<FixedColumn>;
using Rows = std::vector<std::uint64_t>;

Result<RankClocks> clocks_of(const Endpoints& endpoints, const Pins& pins, std::size_t num_vars,
                             HeightKind kind = HeightKind::Main) {
  const OrderedBusTable table{kind, num_vars, endpoints, pins};
  return ZORVEK_TRY(assign_rank_clocks({&table, 1})).front();
}

TEST(OrderedBus, EveryShapeEmitsWhereItIsOneAndRanksRunOn) {
  // One stride of `ends` emits at its first and last row. With stride 4, two repeats and origin 8
  // this gives rows 8, 11, 12 and 15. Entries with value 0 emit nothing, so the one at row 99 does
  // no harm in a table of 16 rows.
  const auto ends = integers({1, 0, 0, 1});
  const std::vector<std::pair<FixedShape, Rows>> cases{
      {sparse({{15, 1}, {3, 0}, {1, 1}}), {1, 15}},
      {sparse({{99, 0}}), {}},
      {PeriodicShape{integers({0, 1, 0, 0, 0, 0, 1, 0}), 8}, {1, 6, 9, 14}},
      {CadenceShape{ends, 4, 2, 8}, {8, 11, 12, 15}},
      {CadenceShape{ends, 4, 0, 0}, {}},
      {SegmentsShape{{{integers({0, 1, 1}), 3, 2, 1}, {ends, 4, 1, 7}}}, {2, 3, 5, 6, 7, 10}},
  };
  Endpoints endpoints;
  Pins pins;
  for (const auto& [shape, rows] : cases) {
    // The selector is the size before the push, which is the column the next line pins.
    endpoints.push_back(ranked(Request, pins.size()));
    pins.push_back({shape, pins.size()});
  }
  endpoints.insert(endpoints.end(), {ranked(Response), ranked(Request, 0, "other"), ranked(Response), {"unordered"}});
  const RankClocks clocks = clocks_of(endpoints, pins, 4).value();

  std::uint64_t rank = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Rows rows;
    clocks[i]->for_each_row([&](std::uint64_t row) { rows.push_back(row); });
    EXPECT_EQ(rows, cases[i].second) << i;
    EXPECT_EQ(clocks[i]->start, rank) << i;
    // The cases emit 2, 0, 4, 4, 0 and 6 times. An endpoint that emits nothing still gets a start,
    // and the next one gets the same.
    rank += rows.size();
  }
  const auto rest = std::span(clocks).subspan(cases.size());
  // The response side starts at 0 whatever the requests have used, and so does another bus. The
  // second response starts at 16 because the first has no selector and emits on each of the 16
  // rows.
  EXPECT_EQ(rest[0]->start, 0U);
  EXPECT_EQ(rest[1]->start, 0U);
  EXPECT_EQ(rest[2]->start, 16U);
  EXPECT_FALSE(rest[3]);
  // A copy an endpoint would let a small bundle ask for endpoints times values of memory.
  EXPECT_EQ(rest[1]->rows, clocks[0]->rows);
}

TEST(OrderedBus, EndpointRules) {
  const Source column{ColumnKey{}};
  const Source rank{EmitRankKey{}};
  // The pins are numbered by column, and each has one fault for the selector cases below. Pin 6
  // covers 4 * 5 = 20 rows and pin 7 has a period of 32, both too long for 16 rows.
  const Pins pins{{DenseShape{}, 0},
                  {PeriodicShape{{}, 3}, 1},
                  {sparse({{0, 2}}), 2},
                  {CadenceShape{integers({2}), 1, 1, 0}, 3},
                  {sparse({{16, 1}}), 4},
                  {sparse({{U64_MAX, 1}}), 5},
                  {CadenceShape{integers({1, 0, 0, 1}), 4, 5, 0}, 6},
                  {PeriodicShape{std::vector<TowerB256>(32), 32}, 7}};
  // Endpoints are compared by key width and rank position, not by their number of sources. The
  // first case has three sources, but the empty one adds no width, so it agrees with the response:
  // one column, then the rank. Selector 9 has no pin, yet the case with a `recv_selector` reports
  // that first.
  const std::vector<std::pair<PermutationCheckSpec, std::string_view>> cases{
      {{.sources = {{ColumnsKey{}}, {ColumnsKey{{4}}}, rank}}, ACCEPTED},
      {{.sources = {rank, rank}}, "more than one EmitRank source"},
      {{.sources = {column, column}}, "has no EmitRank source"},
      {{.sources = {rank, column}}, "disagree on the EmitRank slot position or on the key width"},
      {{.sources = {column, rank, column}}, "disagree on the EmitRank slot position or on the key width"},
      {{.recv_selector = 0, .sources = {column, rank}, .kind = BusKind::Lookup}, "is Lookup kind"},
      {{.selector = 9, .recv_selector = 0, .sources = {column, rank}}, "has a recv_selector"},
      {ranked(Request, 9).spec, "selector is a witness column"},
      {ranked(Request, 0).spec, "must be None or pinned to Cadence, Segments, Periodic or Sparse"},
      {ranked(Request, 1).spec, "(fixed_column): Periodic period must be a power of two"},
      {ranked(Request, 2).spec, "takes a value outside {0, 1}"},
      {ranked(Request, 3).spec, "takes a value outside {0, 1}"},
      {ranked(Request, 4).spec, "reaches past the table height"},
      {ranked(Request, 5).spec, "reaches past the table height"},
      {ranked(Request, 6).spec, "reaches past the table height"},
      {ranked(Request, 7).spec, "reaches past the table height"},
  };
  for (const auto& [spec, expected] : cases) {
    EXPECT_TRUE(ends_in(clocks_of({{"bus", spec}, ranked(Response)}, pins, 4), expected));
  }
  EXPECT_TRUE(ends_in(clocks_of({ranked(Request)}, {}, 64), "(emit_rank): table num_vars exceeds the address width"));
}

TEST(OrderedBus, AChipletsHeightMayOnlyEndASide) {
  const Pins pins{{sparse({{0, 1}}), 0}};
  const auto check = [&](const Endpoints& endpoints, HeightKind kind) { return clocks_of(endpoints, pins, 2, kind); };
  // An endpoint without a selector emits once per row, so whatever follows it on its side would
  // start at a rank that depends on the chiplet's height. The main table's height is not
  // restricted in this way, and the other side is counted separately.
  EXPECT_TRUE(ends_in(check({ranked(Request), ranked(Request, 0)}, HeightKind::Chiplet), "must be last on its side"));
  EXPECT_TRUE(ends_in(check({ranked(Request), ranked(Request, 0)}, HeightKind::Main), ACCEPTED));
  EXPECT_TRUE(ends_in(check({ranked(Request, 0), ranked(Request), ranked(Response)}, HeightKind::Chiplet), ACCEPTED));
}

TEST(OrderedBus, ASideEmitsFewerThanPTimes) {
  // Stride 1 with RANK_ORDER - 1 repeats uses up the ranks a side may have, and the sparse pin
  // adds one more. On opposite sides they are accepted, on the same side they are not.
  const Pins pins{{CadenceShape{integers({1}), 1, RANK_ORDER - 1, 0}, 0}, {sparse({{0, 1}}), 1}};
  EXPECT_TRUE(ends_in(clocks_of({ranked(Request, 0), ranked(Response, 1)}, pins, 63), ACCEPTED));
  const Endpoints one_more{ranked(Request, 0), ranked(Request, 1)};
  EXPECT_TRUE(ends_in(clocks_of(one_more, pins, 63), "rank labels would repeat"));
  // These totals come from the pins alone, so the error is found without a height being given.
  EXPECT_TRUE(ends_in(check_ordered_buses({.endpoints = one_more, .fixed_columns = pins}), "rank labels would repeat"));
  // The sum would wrap round to 1 in 64 bits and must not pass as a small count.
  EXPECT_TRUE(ends_in(add_rank_count(2, U64_MAX), "rank labels would repeat"));
}

TEST(OrderedBus, SidesBalanceWhereBothTotalsAreKnown) {
  const Endpoints four_requests{ranked(Request)};
  // The cadence emits twice per stride, so two repeats match the four rows of the request table.
  const Pins pins{{CadenceShape{integers({1, 0, 1}), 3, 2, 100}, 0}, {sparse({{0, 1}}), 1}};
  const auto check = [&](const Endpoints& responses) {
    const std::vector<OrderedBusTable> tables{{HeightKind::Main, 2, four_requests},
                                              {.endpoints = responses, .fixed_columns = pins}};
    return check_ordered_buses_balance(tables);
  };
  EXPECT_TRUE(ends_in(check({ranked(Response, 0)}), ACCEPTED));
  EXPECT_TRUE(ends_in(check({ranked(Response, 0), ranked(Response, 1)}), "the bus cannot balance"));
  // An endpoint without a selector makes the response total depend on a height not given here, so
  // nothing is compared. In the next case neither bus has both sides, and that passes too.
  EXPECT_TRUE(ends_in(check({ranked(Response, 1), ranked(Response)}), ACCEPTED));
  EXPECT_TRUE(ends_in(check({ranked(Response, 1, "other")}), ACCEPTED));
}

}  // namespace
}  // namespace zorvek::test
