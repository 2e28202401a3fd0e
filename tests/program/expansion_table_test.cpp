/*
 * Builds expansion tables from small column layouts and compares them, field by field, with values
 * worked out by hand. A builder describes how physical columns become virtual ones, `expand` turns
 * that into an unpacked table, and `pack_expansion_table` then merges reads into shared units. The
 * tests share the mixed layout, so its packed and unpacked forms can be compared directly. Later
 * tests cover refused entries, a random comparison of the summary with the full table, and
 * cancellation.
 */
#include "program/expansion_table.h"

#include <atomic>

#include "fixtures.h"
#include "program/table_shape.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

using enum ColumnType;
using enum UnitTargetKind;
using Groups = std::vector<std::vector<GroupMember>>;

std::vector<std::size_t> slots(std::size_t first, std::size_t count) {
  std::vector<std::size_t> list(count);
  for (std::size_t& slot : list) slot = first++;
  return list;
}

// The mask holds one byte per virtual column, so it can be sized only after the expander is built.
// `read_next` lists virtual columns, not physical ones, and `at` stops a test that names one past
// the width.
ExpansionTable expand(const std::vector<ColumnType>& layout, const VirtualExpanderBuilder& builder,
                      std::initializer_list<std::size_t> read_next, std::size_t masks, std::size_t helpers) {
  const VirtualExpander expander = builder.build().value();
  std::vector<std::uint8_t> mask(expander.virtual_width());
  for (const std::size_t column : read_next) mask.at(column) = 1;
  return build_expansion_table(layout, expander.entry_list(), masks, helpers, mask).value();
}

// Virtual columns: 0 to 15 the bits of columns 0 and 1; 16 column 2; 17 column 1 whole; 18 column 3; 19 column 4;
// 20 to 35 the bits of column 5. Columns 17 and 19 are read at the next row.
ExpansionTable mixed_table() {
  // The order of the builder calls fixes the virtual numbering that the expected units rely on.
  // Column 1 is both expanded and read whole, which is what gives packing something to link. One
  // mask and two helpers add slots behind the 36 virtual columns.
  VirtualExpanderBuilder builder;
  builder.expand_bits(2, B8).control_bits(1).reuse_pass_through(1, 1).pass_through(1, B128).control_bits(1);
  return expand({B8, B8, Bit, B128, Bit, B16}, builder.expand_bits(1, B16), {17, 19}, 1, 2);
}

TEST(ExpansionTable, UnpackedEveryColumnStandsAlone) {
  const ExpansionTable table = mixed_table();
  const std::vector<ExpansionUnit> units{
      {slots(0, 8), false, Bit},   {slots(8, 8), false, Bit}, {{16}, false, Bit},          {{17}, true, B128},
      {{18}, false, B128},         {{19}, true, Bit},         {slots(20, 16), false, Bit}, {{36}, true, B128},
      {slots(37, 128), true, Bit}, {{165}, true, B128},       {{166}, true, B128},         {{167}, true, B128}};
  // Group numbers are not column numbers. The two extra columns, 6 and 7, take groups 0 and 1, so
  // physical column 0 is group 2. Units 1 and 3 both aim at group 3 because both read column 1,
  // once as bits and once whole.
  const std::vector<UnitTarget> targets{{Group, 2}, {Group, 3}, {Group, 4}, {Group, 3},  {Group, 5},  {Group, 6},
                                        {Group, 7}, {Group, 0}, {Group, 1}, {Helper, 1}, {Helper, 2}, {Helper, 0}};
  EXPECT_EQ(table.units, units);
  EXPECT_EQ(table.unit_targets, targets);
  EXPECT_EQ(table.groups, (Groups{{{6}}, {{7}}, {{0}}, {{1}}, {{2}}, {{3}}, {{4}}, {{5}}}));
  EXPECT_TRUE(table.links.empty());
  EXPECT_EQ(table.committed_storage, (std::vector{B32, B32, B32, B128, B32, B32, B128, B128}));
  // Five columns stored as B32 take 20 bytes and three stored as B128 take 48. A further 32 bytes
  // are not part of the committed storage, which gives 100 bytes a row.
  EXPECT_EQ(table_row_bytes(table), 5 * 4 + 3 * 16 + 2 * 16U);
  EXPECT_EQ(table.total_slots, 168U);
  // Columns 17 and 19 are the two that the mask marks. The other 132 are slots 36 to 167, which
  // follow the virtual columns and are read at the next row too.
  EXPECT_EQ(table.next_row_slots, 2 + 132U);
  EXPECT_EQ(table.extra_columns, 2U);
  EXPECT_EQ(table.helper_mask_count, 1U);
}

TEST(ExpansionTable, PackedColumnsShareUnitsAndWholeWordsAreLinked) {
  const ExpansionTable table = pack_expansion_table(mixed_table()).value();
  // The link opens the first unit at the next row; the whole reads have closed it before column 5.
  const std::vector<ExpansionUnit> units{{slots(0, 16), true, Bit},
                                         {{16, 19}, true, Bit},
                                         {{17}, true, B128},
                                         {{18}, false, B128},
                                         {slots(20, 16), false, Bit}};
  // Packing leaves the five units behind the virtual columns apart, so only the first five are
  // spelled out here. The targets below still cover the whole list.
  ASSERT_EQ(table.units.size(), units.size() + 5);
  EXPECT_TRUE(std::ranges::equal(units, std::span(table.units).first(5)));
  const std::vector<UnitTarget> targets{{Group, 2}, {Group, 3}, {Column, 1}, {Group, 4},  {Group, 5},
                                        {Group, 0}, {Group, 1}, {Helper, 1}, {Helper, 2}, {Helper, 0}};
  EXPECT_EQ(table.unit_targets, targets);
  // A member is a column and its position in the shared unit: column 1 starts at bit 8 behind the
  // eight bits of column 0, and column 4 takes position 1 behind column 2.
  EXPECT_EQ(table.groups, (Groups{{{6}}, {{7}}, {{0, 0}, {1, 8}}, {{2, 0}, {4, 1}}, {{3}}, {{5}}}));
  // Unit 2 is the whole read of column 1, whose bits are slots 8 to 15 of unit 0. The link ties
  // the two reads together now that the whole read has no group of its own.
  EXPECT_EQ(table.links, (std::vector<UnitLink>{{2, 0, 8, 8}}));
  // The flag belongs to the unit, and the number counts next-row slots in slot order. Slots 0 to
  // 16 take 0 to 16, with slot 16 included because it shares a unit with slot 19. Slot 17 takes
  // 17, slot 18 is skipped, and slot 19 takes 18. That makes 19 claims before slot 36, hence the
  // 19 + 132 below.
  EXPECT_EQ(table.slot_next_row[17], (SlotNextRow{true, 17}));
  EXPECT_FALSE(table.slot_next_row[18].flag);
  EXPECT_EQ(table.slot_next_row[19], (SlotNextRow{true, 18}));
  EXPECT_EQ(table.slot_next_row[36], (SlotNextRow{true, 19}));

  const TableShape shape = TableShape::of({.num_columns = 36, .m = 3, .unit_count = 1}, table, 5);
  EXPECT_EQ(shape, (TableShape{.num_vars = 5,
                               .num_columns = 36,
                               .m = 3,
                               .unit_count = 1,
                               .mask_count = 1,
                               .claimed_count = 19 + 132,
                               .bit_planes = true,
                               .has_narrow_columns = true}));
}

TEST(ExpansionTable, WhatSharesAUnit) {
  using Builder = VirtualExpanderBuilder;
  struct Case {
    const char* what;
    std::vector<ColumnType> layout;
    Builder builder;
    std::vector<std::size_t> unit_sizes;
  };
  // In the alignment case the B16 cannot start at bit 8, so it opens a second unit, where the last
  // B8 fits behind it: 8, then 16 + 8. In the two cases after it, column 1 is read twice and
  // stands alone both times. Whole reads of columns 0 and 2 can still share around it, but
  // expanded bits cannot.
  const std::vector<Case> cases{
      {"whole columns fill 128 bits", std::vector(5, B32), Builder().pass_through(5, B32), {4, 1}},
      {"so do bits", std::vector(3, B64), Builder().expand_bits(3, B64), {128, 64}},
      {"words are aligned",
       {B8, B16, B8},
       Builder().expand_bits(1, B8).expand_bits(1, B16).expand_bits(1, B8),
       {8, 24}},
      {"not a column read whole twice",
       {B8, B8, B8},
       Builder().pass_through(3, B8).reuse_pass_through(1, 1),
       {2, 1, 1}},
      {"nor one expanded twice", {B8, B8, B8}, Builder().expand_bits(3, B8).reuse_expand_bits(1, 1), {8, 8, 8, 8}},
  };
  for (const auto& [what, layout, builder, unit_sizes] : cases) {
    // With no masks and no helpers there are no trailing units, so the sizes describe the layout
    // alone.
    const ExpansionTable table = pack_expansion_table(expand(layout, builder, {}, 0, 0)).value();
    std::vector<std::size_t> sizes;
    for (const ExpansionUnit& unit : table.units) sizes.push_back(unit.slots.size());
    EXPECT_EQ(sizes, unit_sizes) << what;
  }
}

TEST(ExpansionTable, EntriesMustDescribeTheLayout) {
  using enum ExpansionKind;
  const std::vector layout{B8, B8, Bit};
  const ExpansionEntry bytes{PassThrough, B8, 2};
  const ExpansionEntry flag{ControlBits, Bit, 1};
  // Several cases break one rule while keeping another. A reuse of two columns from U64_MAX would
  // wrap round to 1 and seem to fit. The entries that leave the Bit column uncovered still make
  // three virtual columns, so the mask length alone would not reveal it.
  const std::vector<std::pair<std::vector<ExpansionEntry>, std::string_view>> cases{
      {{bytes, flag}, ACCEPTED},
      {{bytes, {ExpandBits, Bit, 9}}, "(virtual_expand): ExpandBits requires"},
      {{bytes, flag, flag}, "(ring_switch_plan): expansion entry exceeds the physical column layout"},
      {{{ReusePassThrough, B8, 2, U64_MAX}}, "expansion entry exceeds the physical column layout"},
      {{{PassThrough, B8, 3}}, "expansion entry storage differs from the column layout"},
      {{flag}, "expansion entry storage differs from the column layout"},
      {{bytes, {ReusePassThrough, B8, 1, 0}}, "expansion entries do not cover the physical column layout"},
      {{{ExpandBits, B8, 2}, flag}, "next-row reads do not cover the virtual columns"},
  };
  const std::vector<std::uint8_t> mask(3);
  for (const auto& [entries, expected] : cases) {
    EXPECT_TRUE(ends_in(build_expansion_table(layout, entries, 0, 0, mask), expected));
  }
}

// A random layout, tiled by fresh entries, and read again by reuses of parts of them.
std::pair<std::vector<ColumnType>, VirtualExpander> random_expander(Random& random) {
  VirtualExpanderBuilder builder;
  std::vector<ColumnType> layout;
  std::vector<std::pair<std::size_t, std::size_t>> fresh;  // first column, count
  for (std::size_t entries = 1 + random.below(5); entries-- > 0;) {
    const std::size_t count = 1 + random.below(3);
    const ColumnType type = COLUMN_TYPES[random.below(COLUMN_TYPES.size())];
    const bool words = type != Bit && type != B128;
    // The first column must be noted before the layout grows below.
    fresh.emplace_back(layout.size(), count);
    if (type == Bit && random.below(2) == 0) {
      builder.control_bits(count);
    } else if (words && random.below(2) == 0) {
      builder.expand_bits(count, type);
    } else {
      builder.pass_through(count, type);
    }
    layout.insert(layout.end(), count, type);
  }
  for (std::size_t reuses = random.below(4); reuses-- > 0;) {
    const auto [first, count] = fresh[random.below(fresh.size())];
    const std::size_t start = first + random.below(count);
    // A reuse stays inside one fresh entry, so its columns share a type. For an entry of 3 columns
    // from 4, a start at 5 allows a length of at most 2.
    const std::size_t length = 1 + random.below(first + count - start);
    const bool words = layout[start] != Bit && layout[start] != B128;
    if (words && random.below(2) == 0) {
      builder.reuse_expand_bits(start, length);
    } else {
      builder.reuse_pass_through(start, length);
    }
  }
  return {std::move(layout), builder.build().value()};
}

// The summary of the checks spells out no read, so it is compared with the table that does.
TEST(ExpansionTable, TheChecksSummarizeTheUnpackedTable) {
  // The fixed seed makes the trial number in a failure enough to find the same layout again.
  Random random(5);
  for (int trial = 0; trial < 500; ++trial) {
    const auto [layout, expander] = random_expander(random);
    const std::vector<std::uint8_t> mask(expander.virtual_width());
    const ExpansionTable table = build_expansion_table(layout, expander.entry_list(), 0, 0, mask).value();
    const ExpansionSummary summary = check_expansion(layout, expander.entry_list(), mask.size()).value();
    EXPECT_EQ(summary.bits_read, table.bits_read) << trial;
    EXPECT_EQ(summary.has_narrow_columns, has_narrow_columns(table)) << trial;
  }
  // Without entries the layout itself is the virtual layout, so one column other than B128 makes
  // the table narrow.
  for (const std::vector<ColumnType>& layout : {std::vector{B128, B128}, std::vector{B128, B8}}) {
    EXPECT_EQ(check_expansion(layout, std::nullopt, 2).value().has_narrow_columns, layout[1] != B128);
  }
}

TEST(ExpansionTable, StopsWhenCancelled) {
  const std::atomic<std::uint8_t> requested{1};
  const std::vector layout(100, B64);
  const VirtualExpander expander = VirtualExpanderBuilder().expand_bits(100, B64).build().value();
  const std::vector<std::uint8_t> mask(expander.virtual_width());
  // The request is set before the call, so both the plain and the packing path must notice it and
  // return an error rather than a table.
  for (const bool pack : {false, true}) {
    const auto table = build_expansion_table(layout, expander.entry_list(), 1, 0, mask, pack, CancelFlag(&requested));
    ASSERT_FALSE(table);
    EXPECT_TRUE(is_cancellation(table.error()));
  }
}

}  // namespace
}  // namespace zorvek::test
