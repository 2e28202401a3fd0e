/*
 * Checks how a layout of physical columns becomes the virtual columns of a table, first as entries
 * and types alone, then over witness buffers. Builder calls append entries in order, and build()
 * gives either an expander or the first error met. The expander is then applied to a trace, where
 * the type and presence of each physical column are checked against the entries. The last test
 * starts from a list of such columns and lets fixed shapes take the place of witness cells.
 */
#include "program/virtual_columns.h"

#include <array>
#include <atomic>

#include "fixtures.h"

namespace zorvek::test {
namespace {

using enum ColumnType;
using Builder = VirtualExpanderBuilder;

TEST(VirtualExpander, EntriesAndTypes) {
  Builder builder;
  // Fresh entries take physical columns in turn: 0 for the control bit, 1 and 2 for the B8 words,
  // 3 and 4 for the B16 words. The pass_through of zero columns takes none, so it and the next
  // entry both start at 3.
  builder.control_bits(1).expand_bits(2, B8).pass_through(0, B128).pass_through(2, B16);
  // A reuse entry names a physical column already taken and inherits its type, so the physical
  // width stays 5.
  const auto expander = builder.reuse_pass_through(2, 1).reuse_expand_bits(4, 1).reuse_pass_through(0, 1).build();
  const std::vector<ExpansionEntry> entries{
      {ExpansionKind::ControlBits, Bit, 1, 0},      {ExpansionKind::ExpandBits, B8, 2, 1},
      {ExpansionKind::PassThrough, B128, 0, 3},     {ExpansionKind::PassThrough, B16, 2, 3},
      {ExpansionKind::ReusePassThrough, B8, 1, 2},  {ExpansionKind::ReuseExpandBits, B16, 1, 4},
      {ExpansionKind::ReusePassThrough, Bit, 1, 0},
  };
  EXPECT_EQ(expander->entry_list(), entries);
  EXPECT_EQ(expander->physical_width(), 5U);

  // The control bit is virtual column 0 and the bits of two B8 words are 1 to 16. After the whole
  // words at 17 to 19 come the 16 bits of physical column 4, at 20 to 35, and the control bit
  // again at 36.
  std::vector types(37, Bit);
  types[17] = types[18] = B16;
  types[19] = B8;
  ASSERT_EQ(expander->virtual_types(), types);
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(expander->virtual_type(i), types[i]) << i;
}

TEST(VirtualExpander, KeepsItsFirstError) {
  // The entries cover physical columns 0-1, 2-3 and 4. So the range (1, 2) straddles two entries,
  // and U64_MAX + 2 must not wrap round to 1, which would lie within the width of 5.
  const auto base = [] { return Builder().pass_through(2, B8).pass_through(2, B8).control_bits(1); };
  const std::vector<std::pair<Builder, std::string_view>> cases{
      {base().expand_bits(1, B128).reuse_pass_through(9, 1), "(virtual_expand): ExpandBits requires B8/B16/B32/B64"},
      {base().reuse_expand_bits(4, 1), "ExpandBits requires B8/B16/B32/B64"},
      {base().reuse_expand_bits(4, 2).expand_bits(1, Bit), "reuse_expand_bits: range exceeds"},
      {base().reuse_pass_through(U64_MAX, 2), "reuse_pass_through: range exceeds"},
      {base().reuse_pass_through(1, 2), "not found in any single fresh entry"},
      {Builder().reuse_pass_through(0, 0), "not found in any single fresh entry"},
      {base().reuse_expand_bits(4, 0), ACCEPTED},  // an empty range between two entries belongs to the first
  };
  for (const auto& [builder, expected] : cases) EXPECT_TRUE(ends_in(builder.build(), expected));
}

TEST(VirtualColumns, ReadTheWitnessAsTheEntriesSay) {
  const std::array<std::uint8_t, 4> bytes{};
  const ColumnBuffer flag{Bit, &bytes[0], 2};
  const ColumnBuffer word{B8, &bytes[2], 2};
  auto trace = ColumnTrace::empty(1).value();
  ASSERT_TRUE(trace.push_column(flag) && trace.push_column(word));
  const auto expand = [&](const Builder& builder) { return expand_virtual_columns(builder.build().value(), trace); };

  VirtualColumns expected{PolyVariant::Column{flag}};
  for (std::size_t pos = 0; pos < 8; ++pos) expected.emplace_back(PolyVariant::WordBit{word, pos});
  expected.emplace_back(PolyVariant::Column{word});
  EXPECT_TRUE(expand(Builder().control_bits(1).expand_bits(1, B8).reuse_pass_through(1, 1)).value() == expected);
  // Without an expander the trace's own columns come back whole, one for one, whatever type the
  // table was given.
  EXPECT_TRUE(table_virtual_columns(plain_table({B128}), trace).value() == VirtualColumns({expected[0], expected[9]}));

  // These builders all build; the errors arise only when the entries meet the trace of one Bit and
  // one B8 column. With 2^40 words, the missing column has to be found before room is made for all
  // their bits.
  const std::vector<std::pair<Builder, std::string_view>> cases{
      {Builder().control_bits(2), "control column must be Bit"},
      {Builder().pass_through(1, B128), "PassThrough B128: column type mismatch"},
      {Builder().control_bits(1).expand_bits(1, B64), "ExpandBits B64: column type mismatch"},
      {Builder().control_bits(1).pass_through(2, B8), "missing physical column for PassThrough"},
      {Builder().control_bits(1).expand_bits(pow2(40), B8), "missing physical column for ExpandBits"},
      {Builder().control_bits(1).pass_through(1, B8).control_bits(1), "missing physical column for ControlBits"},
  };
  for (const auto& [builder, message] : cases) EXPECT_TRUE(ends_in(expand(builder), message));

  const std::atomic<std::uint8_t> requested{1};
  const auto cancelled =
      expand_virtual_columns(Builder().control_bits(1).build().value(), trace, CancelFlag(&requested));
  EXPECT_TRUE(!cancelled && is_cancellation(cancelled.error()));
}

TEST(VirtualColumns, SubstitutedShapesReplaceTheirColumns) {
  // All four columns share these cells, so a column that keeps its witness reads 01100000.
  const std::array<std::uint8_t, 8> cells{0, 1, 1, 0, 0, 0, 0, 0};
  std::vector<PolyVariant> columns(4, PolyVariant::Column{{Bit, cells.data(), 8}});
  const auto pin = [&](const std::vector<FixedColumn>& pins) { return materialize_fixed_columns(columns, 3, pins); };
  ASSERT_TRUE(pin({{FirstRowShape{}, 0}, {LastRowShape{}, 1}, {CustomShape{{1, 1, 0}}, 2}, {SparseShape{}, 3}}));
  // Character i is row i. The custom bits {1, 1, 0} select row 1 + 2 = 3, lowest bit first. The
  // sparse shape is not substituted, so its column still shows the witness cells.
  const std::array<std::string_view, 4> expected{"11111110", "10000000", "00010000", "01100000"};
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (std::size_t row = 0; row < 8; ++row) {
      EXPECT_TRUE(columns[c].value_at(row) == (expected[c][row] == '1' ? B256::one() : B256::zero())) << c << row;
    }
  }
  EXPECT_TRUE(ends_in(pin({{SparseShape{}, 4}}), "(prover): fixed column col_idx out of trace_width"));
  EXPECT_TRUE(ends_in(pin({{CustomShape{{1}}, 0}}), "(prover): fixed Custom bit width != num_vars"));
}

}  // namespace
}  // namespace zorvek::test
