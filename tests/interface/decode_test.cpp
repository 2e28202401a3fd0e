/*
 * Checks that decoding a bundle gives back the program and configuration that were written, fills
 * in absent fields and reports the first of several faults. Tests that spoil a bundle write
 * everything() with CONFIG, let BundleEditor overwrite single fields in the bytes, and compare the
 * result with a changed program or with the exact error text. The edits name their targets by
 * index, so the order of the entries in everything() is part of these tests: moving one there
 * changes what the paths further down refer to. Two tests build programs of their own to reach the
 * limits on labels and on the depth of constraints.
 */
#include "interface/bundle/decode.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "interface/bundle_editor.h"
#include "support/bundle_writer.h"
#include "support/known_answers.h"

namespace zorvek::test {
namespace {

// Every number differs from the others, so two fields that were swapped in writing or reading
// would show. The rate must be one that decoding accepts: 2 stands for 1/4.
constexpr ProverConfig CONFIG{.num_queries = 11,
                              .min_security_bits = 12,
                              .outer_queries = 13,
                              .zero_knowledge = true,
                              .log_inv_rate = 2,
                              .fold_arity_log = 14,
                              .early_stop_vars = 15};
// Four different words, the first with eight different bytes and the last with its top bit set, so
// that swapped words, reversed bytes or a cut-off end change the value.
constexpr TowerB256 WIDE{{0x0102030405060708, 2, 3, 0x8000000000000004}};
constexpr TowerB256 ONE{{1, 0, 0, 0}};

// Decoding compiles chiplets, so unlike the main table this one has to obey the rules: its
// constraint, boundary, fixed column and bus all refer to column 0, the one column it has, and its
// boundary has a constant target.
TableDef small_chiplet(std::string name) {
  TableDef table{.name = std::move(name), .num_columns = 1};
  table.column_layout = table.virtual_column_layout = {ColumnType::B16};
  table.constraint_ast.add_root(table.constraint_ast.cell(0), "shared");
  table.boundary_constraints = {{ConstantTarget{ONE}, 0, 0}};
  table.fixed_columns = {{LastRowShape{}, 0}};
  table.permutation_checks = {{"bus", {.sources = {{ColumnKey{0}, "shared"}}, .kind = BusKind::Lookup}}};
  return table;
}

// Every kind of node, shape, entry and source, each at the index of its number on the wire. It is no valid AIR, which
// decoding does not ask of the main table.
Program everything() {
  using enum ColumnType;
  // Row numbers and heights here go beyond 32 bits, from 2^33 to 2^40, so a field read too
  // narrowly would lose them. The five declared public inputs do not match the two given, which
  // decoding accepts.
  Program program{.num_public_inputs = 5, .num_rows = pow2(40), .public_inputs = {WIDE, ONE}};
  TableDef& table = program.main;
  table.name = "everything";
  table.num_columns = 77;
  table.column_layout = {Bit, B8, B16, B32, B64, B128};
  table.virtual_column_layout = {B128, Bit};
  // The entries stand in the order of their kinds, 0 to 4.
  table.virtual_expander = *VirtualExpanderBuilder()
                                .expand_bits(3, B32)
                                .pass_through(4, B16)
                                .control_bits(5)
                                .reuse_pass_through(1, 2)
                                .reuse_expand_bits(4, 1)
                                .build();
  // Children come before their nodes, as decoding demands. The tags run from 0 to 5, and the empty
  // sum at index 6 makes seven nodes, so 7 is the first root outside the arena.
  table.constraint_ast.nodes = {CellNode{7, true},  ConstNode{WIDE},    AddNode{1, 0}, MulNode{2, 1},
                                SumNode{{3, 0, 2}}, ScaleNode{4, WIDE}, SumNode{}};
  table.constraint_ast.roots = {5, 3};
  table.constraint_ast.labels = {"shared", "", "a third"};
  table.boundary_constraints = {{PublicInputTarget{3}, 4, pow2(35)}, {ConstantTarget{WIDE}, 6, 7}};
  // The first eight shapes have the kinds 0 to 7. Those after them repeat kinds with empty or
  // short lists, which must come back as empty and not as missing.
  table.fixed_columns = {{FirstRowShape{}, 10},
                         {LastRowShape{}, 11},
                         {CustomShape{{1, 0, 1}}, 12},
                         {PeriodicShape{{WIDE, ONE}, 4}, 13},
                         {SparseShape{{{pow2(33), WIDE}, {1, ONE}}}, 14},
                         {DenseShape{{ONE, WIDE}}, 15},
                         {CadenceShape{{WIDE}, pow2(34), pow2(35), pow2(36)}, 16},
                         {SegmentsShape{{{{ONE}, 1, 2, 3}, {{}, pow2(37), 5, 6}}}, 17},
                         {SparseShape{}, 18},
                         {CustomShape{{1}}, 19},  // with it, the two empty lists of rows lie differently
                         {SparseShape{}, 20}};
  // Sources in the order of their kinds, 0 to 6. The empty label at index 3 must survive as well.
  const std::vector<Source> sources = {{ColumnKey{1}, "a"},
                                       {ColumnsKey{{2, 3}}, "b"},
                                       {RowIndexLeBytesKey{4}, "c"},
                                       {RowIndexByteKey{5}, ""},
                                       {ConstantKey{6, 7}, "e"},
                                       {PhaseColumnKey{8}, "f"},
                                       {EmitRankKey{EmitSide::Response}, "g"}};
  // Selector 0 is a real column and must not be taken for a missing selector, which the second
  // check has. That check also carries the waiver, since its list of sources is empty: a bus with
  // both a clock source and a waiver is refused.
  table.permutation_checks = {{"paired", {.selector = 0, .recv_selector = 9, .sources = sources}},
                              {"waived", {.clock_waiver = "see the constraint that makes the rows unique"}},
                              {"lookup", {.selector = 2, .kind = BusKind::Lookup}}};
  table.inline_chiplets = {small_chiplet("inlined")};
  table.inline_chiplet_kernels = {{1, 2, 3}};
  program.chiplet_defs = {small_chiplet("first"), small_chiplet("second")};
  // One passed-through B16 column fits the chiplet's single column exactly. The faults below
  // change this entry to break that fit.
  program.chiplet_defs[1].virtual_expander = *VirtualExpanderBuilder().pass_through(1, B16).build();
  program.chiplet_defs[1].inline_chiplets = {small_chiplet("nested")};
  program.chiplet_defs[1].inline_chiplet_kernels = {{0, 0, 0}};
  // Decoding compiles every chiplet, and a compiled one with an expander keeps no list of its virtual types.
  program.chiplet_defs[1] = compile_chiplet_def(std::move(program.chiplet_defs[1])).value();
  return program;
}

// Writes new bytes for each call, so edits do not carry over. The editor and its bytes are gone
// once this returns, so the tests read the decoded result without them.
Result<DecodedBundle> decode_edited(const std::vector<Edit>& edits) {
  return decode_bundle(BundleEditor(write_bundle(everything(), CONFIG)).apply(edits).bytes());
}

// Turns success and failure into one text, so that a single comparison covers both and a mismatch
// shows the error.
std::string outcome(const Result<DecodedBundle>& result) { return result ? "decoded" : result.error().text(); }
std::string wire_text(std::string_view message) { return fill("Protocol error (wire): {}", message); }

TEST(DecodeBundle, InvertsTheWriterAtAnyAddress) {
  const std::vector<std::uint8_t> bytes = write_bundle(everything(), CONFIG);
  // The vector's storage is aligned, so these shifts give a fully aligned bundle, one at an odd
  // address and one at a multiple of 4 but not of 8.
  for (const std::size_t shift : {0, 1, 4}) {
    std::vector<std::uint8_t> shifted(shift);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    const auto decoded = decode_bundle(std::span(shifted).subspan(shift));
    ASSERT_EQ(outcome(decoded), "decoded");
    EXPECT_TRUE(*decoded == (DecodedBundle{everything(), CONFIG})) << shift;
  }
}

// The writer shares the schema with the decoder, so the numbers are pinned here.
TEST(DecodeBundle, KindsHaveTheirNumbersOnTheWire) {
  // Each edit writes the number that the entry should already have, so the decoded bundle must not
  // change. If the schema were renumbered, the writer and the decoder would still agree with each
  // other, but n would then select another kind.
  std::vector<Edit> edits;
  for (std::uint64_t n = 0; n < 8; ++n) {
    if (n < 6) edits.push_back({fill("constraint_ast.nodes[{}].tag", n), n});
    if (n < 5) edits.push_back({fill("virtual_expander.entries[{}].kind", n), n});
    if (n < 2) edits.push_back({fill("boundary_constraints[{}].kind", n), n});
    if (n < 7) edits.push_back({fill("permutation_checks[0].spec.sources[{}].source.kind", n), n});
    edits.push_back({fill("fixed_columns[{}].kind", n), n});
  }
  edits.push_back({"permutation_checks[2].spec.kind", 1U});
  // The length is given because the text starts with a zero byte, where a plain literal would end.
  edits.push_back({"column_layout", List{std::string("\0\1\2\3\4\5", 6)}});
  // Any value other than 0 counts as true, so 2 must decode like the 1 of a plain flag.
  edits.push_back({"config.zero_knowledge", 2U});
  const auto decoded = decode_edited(edits);
  ASSERT_EQ(outcome(decoded), "decoded");
  EXPECT_TRUE(*decoded == (DecodedBundle{everything(), CONFIG}));
}

TEST(DecodeBundle, ReadsAnotherWritersBundle) {
  // These bytes come from a stored answer and not from write_bundle, so a mistake that the writer
  // and the decoder share would show here.
  const auto decoded = decode_bundle(load_known_answer("two_tables", true).bundle);
  ASSERT_EQ(outcome(decoded), "decoded");
  const Program& program = decoded->program;
  EXPECT_EQ(decoded->config, quick_config(true));
  EXPECT_EQ(program.num_rows, 32U);
  EXPECT_TRUE(program.main.constraint_ast.nodes.at(4) == AstNode(AddNode{2, 3}));
  EXPECT_TRUE(program.main.fixed_columns.at(1) == (FixedColumn{CadenceShape{{TowerB256{}, ONE}, 2, 8, 0}, 7}));
  EXPECT_TRUE(
      program.chiplet_defs.at(0).permutation_checks.at(1) ==
      (PermutationCheck{"note", {.selector = 3, .sources = {{ColumnKey{2}, "key_0"}}, .kind = BusKind::Lookup}}));
}

// An absent list is read as empty, an absent number as 0 and an absent label as empty text. The
// table without any field is therefore a first-row shape on column 0.
TEST(DecodeBundle, FillsInAbsentFields) {
  const auto decoded = decode_edited({{"virtual_column_layout", Absent{}},
                                      {"permutation_checks[0].spec.recv_selector", Absent{}},
                                      {"permutation_checks[0].spec.sources[0].challenge_label", Absent{}},
                                      {"permutation_checks[2].spec.has_selector", Absent{}},
                                      {"constraint_ast.labels", Absent{}},
                                      {"public_inputs", Absent{}},
                                      {"chiplet_defs", Absent{}},
                                      {"fixed_columns", EmptyTables{}}});
  Program expected = everything();
  // An absent virtual layout means that the virtual columns are the physical ones.
  expected.main.virtual_column_layout = expected.main.column_layout;
  expected.main.permutation_checks[0].spec.recv_selector = 0;
  expected.main.permutation_checks[0].spec.sources[0].challenge_label = "";
  // The flag decides: the number 2 is still in the bundle, but without the flag there is no
  // selector.
  expected.main.permutation_checks[2].spec.selector.reset();
  expected.main.constraint_ast.labels.clear();
  expected.public_inputs.clear();
  expected.chiplet_defs.clear();
  expected.main.fixed_columns = {{FirstRowShape{}, 0}};
  ASSERT_EQ(outcome(decoded), "decoded");
  EXPECT_TRUE(decoded->program == expected);
}

struct Fault {
  Edit edit;
  std::string text;
};

// Faults in decoding order. With a fault and all those after it, the first must be reported.
void expect_in_order(const std::vector<Edit>& preparation, const std::vector<Fault>& faults) {
  // One editor collects all the edits. The bundle must decode after the preparation, or the first
  // fault tested could not be told from a broken start.
  BundleEditor editor(write_bundle(everything(), CONFIG));
  ASSERT_EQ(outcome(decode_bundle(editor.apply(preparation).bytes())), "decoded");
  // Goes from the last fault to the first and keeps each one, so every decoding meets the current
  // fault and all the later ones. A table's removal must therefore be listed before the faults
  // inside it: the editor reaches a field through its parents and cannot pass one that is gone.
  // "config", for instance, is removed after both of its rates have been tried.
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    EXPECT_EQ(outcome(decode_bundle(editor.apply({fault->edit}).bytes())), fault->text) << fault->edit.path;
  }
}

// The order is the decoder's: the main table, the chiplets, the height, the traces, the
// configuration and then the main table's fixed columns. If a check moves in the decoder, its
// entry moves too.
TEST(DecodeBundle, ReportsTheFirstFault) {
  const std::string spec = "permutation_checks[0].spec.";
  const std::string chiplet = "chiplet_defs[1].";
  const std::string column = "main_trace.columns[0].";
  // One byte past the limit of 256.
  const List too_long{std::string(257, 'x')};
  // One element of 32 bytes with a 1 after sixteen zeros. A u128 takes the low 16 bytes, so the
  // set byte lies beyond it.
  const List wider_than_128{std::string(16, '\0') + '\1' + std::string(15, '\0'), 32};
  // The preparation gives the main trace a column to spoil. Its type is absent and so reads as
  // Bit, and the byte 1 fills its one row. "\2\2" is then a byte too long, while "\2" has the
  // right length but is no bit. Among the chiplet faults, kind 0 turns the passed-through B16
  // column into 16 virtual bits, against a num_columns of 1.
  expect_in_order(
      {{"main_trace.columns", EmptyTables{}}, {column + "data", List{"\1"}}},
      {{{"name", List{"\xFF"}}, wire_text("invalid FlatBuffer")},
       {{"version", 8U}, wire_text("wire format version mismatch")},
       {{"name", Absent{}}, wire_text("bundle missing program name")},
       {{"column_layout", List{"\6"}}, wire_text("unknown ColumnType")},
       {{"constraint_ast", Absent{}}, wire_text("missing constraint_ast")},
       {{"constraint_ast.nodes", Absent{}}, wire_text("missing AST nodes")},
       {{"constraint_ast.nodes[0].tag", 6U}, wire_text("unknown AST node tag")},
       {{"constraint_ast.nodes[1].const_value", Absent{}}, wire_text("Const node missing value")},
       {{"constraint_ast.nodes[4].sum_children", Absent{}}, wire_text("Sum node missing children")},
       {{"constraint_ast.nodes[5].scalar", Absent{}}, wire_text("Scale node missing scalar")},
       {{"constraint_ast.roots", Absent{}}, wire_text("missing AST roots")},
       {{"constraint_ast.nodes[3].right", 3U}, "Protocol error (constraint_ast): child does not precede its node"},
       {{"constraint_ast.roots", List{std::string("\7\0\0\0", 4), 4}},
        "Protocol error (constraint_ast): root outside the arena"},
       {{"boundary_constraints[0].kind", 2U}, wire_text("unknown BoundaryTargetKind")},
       {{"boundary_constraints[1].constant_value", Absent{}}, wire_text("Constant boundary missing constant_value")},
       {{"permutation_checks[0].bus_id", Absent{}}, wire_text("missing bus_id")},
       {{"permutation_checks[0].spec", Absent{}}, wire_text("missing PermutationCheckSpec")},
       {{spec + "sources", Absent{}}, wire_text("missing sources")},
       {{spec + "sources[0].source", Absent{}}, wire_text("missing source")},
       {{spec + "sources[0].source.kind", 7U}, wire_text("unknown SourceKind")},
       {{spec + "sources[0].challenge_label", too_long}, wire_text("label exceeds 256 bytes")},
       {{spec + "sources[1].source.column_indices", Absent{}}, wire_text("Columns source missing indices")},
       {{spec + "sources[4].source.constant_value", Absent{}}, wire_text("Constant source missing value")},
       // As an inline element, the list's offset and length come first and push its byte 16 to byte 24.
       {{spec + "sources[4].source.constant_value", wider_than_128}, wire_text("Constant source wider than u128")},
       {{spec + "sources[6].source.side", 2U}, wire_text("unknown EmitSide")},
       {{spec + "kind", 2U}, wire_text("unknown BusKind variant")},
       {{spec + "has_selector", 0U}, wire_text("paired spec missing send selector")},
       {{spec + "clock_waiver_reason", List{std::string(1025, 'x')}}, wire_text("clock_waiver_reason exceeds 1 KiB")},
       {{spec + "clock_waiver_reason", List{std::string(1024, 'x')}},
        "Protocol error (logup_bus): permutation bus carries both a clock source and a clock_waiver; pick one shape"},
       {{"virtual_expander.entries", Absent{}}, wire_text("missing expander entries")},
       {{"virtual_expander.entries[2].storage", 7U}, wire_text("unknown ColumnType")},
       {{"virtual_expander.entries[2].kind", 5U}, wire_text("unknown ExpansionKind")},
       {{"virtual_expander.entries[0].storage", 0U},
        "Protocol error (virtual_expand): ExpandBits requires B8/B16/B32/B64"},
       {{chiplet + "name", Absent{}}, wire_text("missing chiplet name")},
       {{chiplet + "virtual_column_layout", List{"\xFF"}}, wire_text("unknown ColumnType")},
       {{chiplet + "constraint_ast", Absent{}}, wire_text("missing chiplet constraint_ast")},
       {{chiplet + "boundary_constraints[0].kind", 9U}, wire_text("unknown BoundaryTargetKind")},
       {{chiplet + "permutation_checks[0].bus_id", Absent{}}, wire_text("missing bus_id")},
       {{chiplet + "virtual_expander.entries", Absent{}}, wire_text("missing expander entries")},
       {{chiplet + "fixed_columns[0].kind", 8U}, wire_text("unknown FixedShapeKind")},
       {{chiplet + "inline_chiplets[0].name", Absent{}}, wire_text("missing chiplet name")},
       {{chiplet + "boundary_constraints[0].kind", 0U},
        "Protocol error (boundary): chiplet boundaries must use BoundaryTarget::Constant"},
       // 2^38 virtual columns, which must be refused without being listed.
       {{chiplet + "virtual_expander.entries[0].count", 0xFFFFFFFFU},
        "Protocol error (chiplet): virtual_expander does not tile column_layout"},
       {{chiplet + "virtual_expander.entries[0].storage", 4U},
        "Protocol error (chiplet): num_columns does not match the virtual column layout"},
       {{chiplet + "virtual_expander.entries[0].kind", 0U},
        "Protocol error (chiplet): num_columns does not match the virtual column layout"},
       {{"inline_chiplets[0].virtual_column_layout", Absent{}}, "Protocol error (fixed_column): col_idx out of range"},
       {{"num_rows", 0U}, wire_text("num_rows must be a non-zero power of two")},
       {{"main_trace", Absent{}}, wire_text("missing main_trace")},
       {{"main_trace.columns", Absent{}}, wire_text("missing trace columns")},
       {{"main_trace.num_rows", 3U}, wire_text("trace num_rows must be a non-zero power of two")},
       {{column + "col_type", 6U}, wire_text("unknown ColumnType")},
       {{column + "data", Absent{}}, wire_text("missing column data")},
       {{column + "data", List{"\2\2"}}, wire_text("column byte length mismatch")},
       {{column + "data", List{"\2"}}, wire_text("Bit column contains non-binary value")},
       {{"chiplet_traces", EmptyTables{}}, wire_text("missing trace columns")},
       {{"config", Absent{}}, wire_text("missing config")},
       {{"config.log_inv_rate", 0U}, "code rate 1/2^0 is not one of 1/2, 1/4"},
       {{"config.log_inv_rate", 3U}, "code rate 1/2^3 is not one of 1/2, 1/4"},
       {{"fixed_columns[0].kind", 8U}, wire_text("unknown FixedShapeKind")},
       {{"fixed_columns[2].custom_bits", Absent{}}, wire_text("missing custom_bits for Custom fixed column")},
       {{"fixed_columns[2].custom_bits", List{"\1\2"}}, wire_text("Custom fixed column bit must be 0 or 1")},
       {{"fixed_columns[3].values", Absent{}}, wire_text("fixed column missing field values")},
       {{"fixed_columns[4].sparse_rows", Absent{}}, wire_text("missing sparse_rows for Sparse fixed column")},
       {{"fixed_columns[4].sparse_values", Absent{}}, wire_text("fixed column missing field values")},
       {{"fixed_columns[4].sparse_rows", List{"", 8}}, wire_text("Sparse fixed column rows/values length mismatch")},
       {{"fixed_columns[5].values", Absent{}}, wire_text("fixed column missing field values")},
       {{"fixed_columns[7].segments", Absent{}}, wire_text("missing segments for Segments fixed column")},
       {{"fixed_columns[7].segments[1].values", Absent{}}, wire_text("fixed column missing field values")}});
}

TEST(DecodeBundle, ComparesTheSizeOfATraceWithoutOverflow) {
  // The list of columns must be created before the edits that reach into its first table. Type 5
  // is B128, which takes 16 bytes a row and allows any bits, so the filler cannot cause an error
  // itself.
  const auto b128_column = [](std::uint64_t rows, std::size_t bytes) {
    return outcome(decode_edited({{"main_trace.num_rows", rows},
                                  {"main_trace.columns", EmptyTables{}},
                                  {"main_trace.columns[0].col_type", 5U},
                                  {"main_trace.columns[0].data", List{std::string(bytes, '\2')}}}));
  };
  EXPECT_EQ(b128_column(2, 32), "decoded");
  EXPECT_EQ(b128_column(2, 33), wire_text("column byte length mismatch"));
  // 2^60 rows of 16 bytes are 2^64 bytes, which wraps to 0 in 64 bits and would match the empty
  // data.
  EXPECT_EQ(b128_column(pow2(60), 0), wire_text("column byte length mismatch"));
}

TEST(DecodeBundle, CountsDistinctLabelsOverTheWholeBundle) {
  Program program{.num_rows = 1, .chiplet_defs = {small_chiplet("chiplet")}};
  std::vector<std::string>& labels = program.main.constraint_ast.labels;
  // Every label has 253 + 3 = 256 bytes, the longest allowed, as the numbers run from 100 to 355.
  // The 512 entries hold 256 different labels, each twice, which makes exactly 65536 bytes if
  // repeats are not counted.
  for (std::size_t i = 0; i < 512; ++i) labels.push_back(std::string(253, 'x') + std::to_string(100 + i % 256));
  // Replaces the chiplet's own label with one already counted. The source's label is replaced
  // below for the same reason, as "shared" would add six bytes.
  program.chiplet_defs[0].constraint_ast.labels = {labels[0]};
  std::string& challenge_label = program.chiplet_defs[0].permutation_checks[0].spec.sources[0].challenge_label;

  challenge_label = labels[1];
  EXPECT_EQ(outcome(decode_bundle(write_bundle(program, CONFIG))), "decoded");
  // A single new byte, in a chiplet's source and not in the main table, takes the total to 65537.
  challenge_label = std::string(1, 'x');
  EXPECT_EQ(outcome(decode_bundle(write_bundle(program, CONFIG))), wire_text("distinct label bytes exceed 64 KB"));
}

TEST(HeavyDecodeBundle, TakesAChainOfNearlyAMillionNodes) {
  Program program{.num_rows = 1};
  ConstraintAst& ast = program.main.constraint_ast;
  // Node 0 is the cell, and each addition takes the node before it and this cell. The tree is thus
  // almost as deep as it is long, and code that recursed once per node could run out of stack.
  NodeId chain = ast.cell(0);
  while (ast.nodes.size() < 999'990) chain = ast.add(chain, 0);
  ast.add_root(chain);
  const auto decoded = decode_bundle(write_bundle(program, CONFIG));
  ASSERT_EQ(outcome(decoded), "decoded");
  // Comparing the whole program shows that no node of the chain was dropped or changed on the way.
  EXPECT_TRUE(decoded->program == program);
}

}  // namespace
}  // namespace zorvek::test
