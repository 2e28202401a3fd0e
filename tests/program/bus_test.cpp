/*
 * Checks the static rules that bus endpoints must meet before a table is accepted: the clock of a
 * permutation bus, the pinning of selectors and phase columns, and the form and kind of bus ids.
 * It also pins derived data, namely tag hashes, key widths and the grouping of endpoints into
 * units, and the conversion of a service schema into sources. Where an input breaks several rules,
 * the expected message fixes which check comes first.
 */
#include "program/bus.h"

#include "fixtures.h"
#include "platform/blake3.h"
#include "program/logup_units.h"
#include "program/service.h"

namespace zorvek::test {
namespace {

using enum BusKind;

TEST(Bus, ClockRules) {
  // Four characters and 28 more make 32, the shortest length accepted; the case cut to 31 is
  // refused.
  const std::string waiver = "see " + std::string(28, 'x');
  struct Case {
    BusKind kind;
    SourceKey key;
    std::optional<std::string> waiver;
    std::string_view expected;
  };
  // Empty braces mean no waiver, while an empty string is a waiver and is judged as one. Byte
  // positions count from 0, so 7 is the last one allowed, whereas a width may be 8 but neither 0
  // nor 9. The lookup with byte 8 also carries a waiver, yet the width is reported.
  const std::vector<Case> cases{
      {Permutation, RowIndexLeBytesKey{8}, {}, ACCEPTED},
      {Permutation, RowIndexByteKey{7}, {}, ACCEPTED},
      {Permutation, EmitRankKey{}, {}, ACCEPTED},
      {Permutation, ColumnKey{}, waiver, ACCEPTED},
      {Lookup, ColumnKey{}, {}, ACCEPTED},
      {Permutation, RowIndexLeBytesKey{0}, {}, "(logup_bus): row-index clock wider than 8 bytes"},
      {Permutation, RowIndexLeBytesKey{9}, {}, "row-index clock wider than 8 bytes"},
      {Lookup, RowIndexByteKey{8}, waiver, "row-index clock wider than 8 bytes"},
      {Permutation, PhaseColumnKey{}, {}, "lacks per-row clock stitching"},
      {Permutation, EmitRankKey{}, waiver, "both a clock source and a clock_waiver"},
      {Lookup, RowIndexByteKey{0}, "", "lookup bus carries a clock_waiver"},
      {Permutation, ColumnKey{}, "", "empty clock_waiver"},
      {Permutation, ColumnKey{}, waiver.substr(0, 31), "under-specified clock_waiver"},
      {Permutation, ColumnKey{}, " " + waiver, "lacks a 'see <path>' citation"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ends_in(check_bus_clock({.sources = {{c.key}}, .clock_waiver = c.waiver, .kind = c.kind}), c.expected));
  }
}

TEST(Bus, SelectorsAndPhasesArePinnedToCommittedShapes) {
  // Column 2 is a witness column. The first pin of a column decides.
  const std::vector<FixedColumn> pins{{CustomShape{}, 1}, {DenseShape{}, 0}, {DenseShape{}, 1}, {FirstRowShape{}, 0}};
  // Column 1 counts as CustomShape because its DenseShape pin comes later. A plain ColumnKey may
  // read the witness column 2, but a phase or a selector may not. With selector 2 and
  // recv_selector 1 both are at fault, and the send side is reported.
  const std::vector<std::pair<PermutationCheckSpec, std::string_view>> cases{
      {{.selector = 0, .recv_selector = 0, .sources = {{PhaseColumnKey{0}}, {ColumnKey{2}}}}, ACCEPTED},
      {{.recv_selector = 0}, "recv_selector without send selector"},
      {{.selector = 2, .recv_selector = 1}, "reads a witness column"},
      {{.selector = 0, .recv_selector = 1}, "pinned to a substituted shape"},
      {{.sources = {{PhaseColumnKey{2}}}}, "reads a witness column"},
  };
  for (const auto& [spec, expected] : cases) {
    EXPECT_TRUE(ends_in(check_bus_selector_pins(std::vector<PermutationCheck>{{"bus", spec}}, pins), expected));
  }
}

TEST(Bus, IdsAreCheckedBeforeKinds) {
  // '!' and '~' are the ends of the graphic ASCII range. Repeated ids of one kind and an empty id
  // are fine.
  std::vector<PermutationCheck> endpoints{{"!a~", {.kind = Lookup}}, {""}, {"!a~", {.kind = Lookup}}};
  EXPECT_TRUE(ends_in(check_bus_endpoints(endpoints), ACCEPTED));
  endpoints.push_back({"!a~"});
  EXPECT_TRUE(ends_in(check_bus_endpoints(endpoints), "mixed BusKind"));
  endpoints.emplace_back();
  // The mixed kinds are still in the list, so these messages show that the bytes are examined
  // first.
  for (const char* id : {"a b", "\x7f", "\xc3\xa9"}) {
    endpoints.back().bus_id = id;
    EXPECT_TRUE(ends_in(check_bus_endpoints(endpoints), "non-graphic byte"));
  }
}

TEST(Bus, TagAndKeyWidth) {
  using namespace std::string_view_literals;
  // The hash covers a prefix, the id's length as eight little-endian bytes and the id. The sv
  // suffix keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(bus_tag_hash("xy"), Blake3().update("zorvek-bus-tag-v1\2\0\0\0\0\0\0\0xy"sv).finalize());

  PermutationCheckSpec spec{.sources = {{ColumnKey{}}, {ColumnsKey{{1, 2, 3}}}, {ColumnsKey{}}, {EmitRankKey{}}}};
  EXPECT_EQ(bus_key_width(spec), 6U);
  spec.kind = Lookup;
  // The same sources are one narrower on a lookup bus.
  EXPECT_EQ(bus_key_width(spec), 5U);
}

TEST(Bus, PermutationEndpointsPairAcrossLookupsFromDegreeBoundFour) {
  std::vector<PermutationCheck> endpoints;
  for (const BusKind kind : {Permutation, Lookup, Permutation, Permutation}) endpoints.push_back({"", {.kind = kind}});
  EXPECT_EQ(table_units(endpoints, 3), (std::vector<LogupUnit>{{0}, {1, {}, true}, {2}, {3}}));
  // Endpoints 0 and 2 share a unit although lookup 1 lies between them; endpoint 3 finds no
  // partner. Units stand in the order of their first endpoint.
  EXPECT_EQ(table_units(endpoints, 4), (std::vector<LogupUnit>{{0, 2}, {1, {}, true}, {3}}));
}

TEST(Service, SlotsBecomeSourcesInOrder) {
  Service service{{ValueSlot{"a"}, EmitRankSlot{}, ConstantSlot{{7, 8}, "c"}, ValueSlot{"b"}}, "link"};
  // Value slots take columns in turn, so a gets 5 and b gets 3; the slots between them take none.
  const std::vector<std::size_t> columns{5, 3};
  const PermutationCheckSpec expected{.selector = 9,
                                      .sources = {{ColumnKey{5}, "a"},
                                                  {EmitRankKey{EmitSide::Response}, "kappa_emit_rank"},
                                                  {ConstantKey{7, 8}, "c"},
                                                  {ColumnKey{3}, "b"}}};
  EXPECT_EQ(service.sources(columns, EmitSide::Response, 9).value(), expected);
  EXPECT_TRUE(ends_in(service.sources({}, EmitSide::Response, 9), "(service): value column count does not match"));
  service.kind = Lookup;
  // The same call now fails on the rank slot, before the column count is compared.
  EXPECT_TRUE(ends_in(service.sources({}, EmitSide::Response, 9), "Lookup schema must have none"));
  service.slots.clear();
  EXPECT_EQ(service.sources({}, EmitSide::Response, 9).value().kind, Lookup);
  service.kind = Permutation;
  EXPECT_TRUE(ends_in(service.sources({}, EmitSide::Response, 9), "needs exactly one EmitRank slot"));
}

}  // namespace
}  // namespace zorvek::test
