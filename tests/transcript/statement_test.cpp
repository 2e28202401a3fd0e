// The program identity and the statement binders, against bytes assembled by hand.
#include <gtest/gtest.h>

#include "platform/blake3.h"
#include "transcript/program_id.h"
#include "transcript/statement_binding.h"

namespace zorvek {
namespace {

// The four words differ, and the numbers passed in are at least ten apart, so a swapped word or
// element changes the bytes.
TowerB256 element(std::uint64_t n) { return TowerB256{{n, n + 1, n + 2, n + 3}}; }

struct Bytes {
  // Writes the low size bytes, lowest first: 5 in 4 bytes is 5, 0, 0, 0. Like the other writers it
  // returns the object, so that calls can be chained.
  Bytes& integer(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  Bytes& u8(auto... values) { return (integer(values, 1), ...); }
  Bytes& u32(auto... values) { return (integer(values, 4), ...); }
  Bytes& u64(auto... values) { return (integer(values, 8), ...); }
  Bytes& elem(std::uint64_t n) { return u64(n, n + 1, n + 2, n + 3); }
  // A char such as \xC3 may be negative and widen with its sign, but integer keeps just the low
  // byte.
  Bytes& raw(std::string_view text) {
    for (const char c : text) u8(c);
    return *this;
  }
  Bytes& str(std::string_view text) { return u64(text.size()).raw(text); }

  // Transcript framing.
  Bytes& padded(std::string_view text) {
    // Pads the whole buffer and not the text, so it counts on an aligned start. "public_input" has
    // 12 characters and gets 4 zeros; a text of 8 gets none.
    for (raw(text); data.size() % 8 != 0;) u8(0);
    return *this;
  }
  Bytes& number(std::string_view label, std::uint64_t value) { return padded(label).u64(value); }
  Bytes& text(std::string_view label, std::string_view value) { return number(label, value.size()).padded(value); }
  // Hashes all bytes so far with the label, then appends the digest, so a later draw depends on
  // this one. Calls have to come in the order of the transcript's own draws.
  TowerB256 draw(std::string_view label) {
    const Digest drawn = blake3(padded(label).data);
    for (const std::uint8_t byte : drawn) u8(byte);
    return std::bit_cast<TowerB256>(drawn);
  }

  std::vector<std::uint8_t> data;
};

PermutationCheck endpoint(std::string bus_id, BusKind kind) { return {std::move(bus_id), {.kind = kind}}; }

// Every kind of node, source, shape and entry. It need not be a valid program.
Program program_of_every_kind() {
  using enum ColumnType;
  Program program{.num_public_inputs = 2, .num_rows = 8, .public_inputs = {element(200), element(210)}};
  TableDef& main = program.main;
  main.name = "main";
  main.num_columns = 37;
  main.column_layout = {Bit, B8, B16, B32, B64, B128};
  main.virtual_column_layout = {B8};
  // A MulNode, ScaleNode and SumNode build on earlier nodes here. The label is left out of the
  // expected bytes below, so the test fails if labels enter the hash.
  main.constraint_ast = {.nodes = {CellNode{5, true}, ConstNode{element(10)}, AddNode{0, 1}, MulNode{2, 1},
                                   ScaleNode{3, element(20)}, SumNode{{4, 0}}},
                         .roots = {5, 2},
                         .labels = {"not hashed"}};
  main.boundary_constraints = {{PublicInputTarget{1}, 3, 7}, {ConstantTarget{element(30)}, 4, 6}};
  const std::vector<Source> sources = {{ColumnKey{9}, "a"},
                                       {ColumnsKey{{8, 7}}, "b"},
                                       {RowIndexLeBytesKey{4}, "c"},
                                       {ConstantKey{11, 12}, "d"},
                                       {RowIndexByteKey{2}, "e"},
                                       {PhaseColumnKey{6}, "f"},
                                       {EmitRankKey{EmitSide::Response}, ""}};
  // The first endpoint sets each optional field and the other two set none, which covers both
  // forms of the encoding. The last id is one character of two bytes, so a length counted in
  // characters would show.
  main.permutation_checks = {{"ram", {.selector = 1, .recv_selector = 2, .sources = sources, .clock_waiver = "why"}},
                             endpoint("b", BusKind::Lookup),
                             endpoint("\xC3\xA9", BusKind::Lookup)};
  VirtualExpanderBuilder expander;
  expander.expand_bits(2, B16).pass_through(3, B32).control_bits(4).reuse_pass_through(1, 1).reuse_expand_bits(3, 2);
  main.virtual_expander = expander.build().value();
  // One column per shape, in the order of the shape numbers 0 to 7 in the expected bytes.
  main.fixed_columns = {{FirstRowShape{}, 10},
                        {LastRowShape{}, 11},
                        {CustomShape{{1, 0, 1}}, 12},
                        {PeriodicShape{{element(40)}, 2}, 13},
                        {SparseShape{{{5, element(50)}}}, 14},
                        {DenseShape{{element(60), element(70)}}, 15},
                        {CadenceShape{{element(80)}, 2, 3, 4}, 16},
                        {SegmentsShape{{Segment{{element(90)}, 5, 6, 7}}}, 17}};
  main.inline_chiplets = {{.name = "inner", .inline_chiplet_kernels = {{1, 2, 3}}}};
  main.inline_chiplet_kernels = {{0, 4, 5}};
  // The ids are out of alphabetical order and "b" is shared with the main table. The program hash
  // keeps the order as listed, while the lookup binding sorts and merges them.
  program.chiplet_defs = {
      {.name = "first",
       .num_columns = 3,
       .column_layout = {B32},
       .virtual_expander = VirtualExpanderBuilder().control_bits(1).build().value(),
       .constraint_ast = {.nodes = {CellNode{2, false}}, .roots = {0}},
       .boundary_constraints = {{ConstantTarget{element(100)}, 2, 1}},
       .fixed_columns = {{LastRowShape{}, 1}},
       .permutation_checks = {endpoint("b", BusKind::Lookup), endpoint("a", BusKind::Lookup)}},
      {.name = "second", .permutation_checks = {endpoint("b", BusKind::Lookup), endpoint("ab", BusKind::Lookup)}}};
  return program;
}

TEST(ProgramId, IsTheHashOfTheCanonicalBytes) {
  Bytes b;
  // Kind 1, no sources, and three zero bytes for the absent selector, receive selector and waiver.
  const auto bare_lookup = [&](std::string_view id) { b.str(id).u8(1).u64(0).u8(0, 0, 0); };
  // The leading tag is written without a length, while each name after it has one.
  b.raw("zorvek-program-id-v2").str("main").u64(6).u8(0, 1, 2, 3, 4, 5);
  // Nodes, roots, boundary constraints.
  b.u64(6).u8(0).u32(5).u8(1).u8(1).elem(10).u8(2).u32(0, 1).u8(3).u32(2, 1).u8(4).elem(20).u32(3).u8(5).u64(2).u32(4,
                                                                                                                    0);
  b.u64(2).u32(5, 2);
  // Each boundary is column, row and kind; kind 0 is followed by the index of a public input and
  // kind 1 by the constant itself.
  b.u64(2).u64(3, 7).u8(0).u64(1).u64(4, 6).u8(1).elem(30);
  // Endpoints.
  b.u64(3).str("ram").u8(0).u64(7);
  // Each source is its number, its key and then its name; the empty name still writes a length of
  // zero.
  b.u8(0).u64(9).str("a").u8(1).u64(2, 8, 7).str("b").u8(2).u64(4).str("c").u8(3).u64(11, 12).str("d");
  b.u8(4).u64(2).str("e").u8(5).u64(6).str("f").u8(6, 1).str("");
  // A present optional field is a 1 followed by its value: selector 1, receive selector 2, the
  // waiver's text.
  b.u8(1).u64(1).u8(1).u64(2).u8(1).str("why");
  bare_lookup("b");
  bare_lookup("\xC3\xA9");
  // Chiplets.
  b.u64(2).str("first").u64(1).u8(3).u64(1).u8(0).u32(2).u8(0).u64(1).u32(0).u64(1).u64(2, 1).u8(1).elem(100).u64(2);
  bare_lookup("b");
  bare_lookup("a");
  // A chiplet writes its fixed columns before its expander, here column 1 with shape 1 and then
  // one entry of kind 2. The main table further down has the two the other way round.
  b.u64(1).u64(1).u8(1).u8(1).u64(1).u8(2).u64(1);
  // The second chiplet has no columns, nodes, roots or boundaries, and each of these empty lists
  // still writes its zero. The 2 counts its endpoints.
  b.str("second").u64(0, 0, 0, 0, 2);
  bare_lookup("b");
  bare_lookup("ab");
  b.u64(0).u8(0);
  // The expander.
  b.u8(1).u64(5).u8(0).u64(2).u8(2).u8(1).u64(3).u8(3).u8(2).u64(4).u8(3).u64(1, 1).u8(2).u8(4).u64(3, 2).u8(3);
  // Fixed columns.
  b.u64(8).u64(10).u8(0).u64(11).u8(1).u64(12).u8(2).u64(3).u8(1, 0, 1).u64(13).u8(3).u64(2, 1).elem(40);
  b.u64(14).u8(4).u64(1, 5).elem(50).u64(15).u8(5).u64(2).elem(60).elem(70);
  // The cadence's three numbers come before the count of its values, whatever their order in the
  // struct.
  b.u64(16).u8(6).u64(2, 3, 4, 1).elem(80).u64(17).u8(7).u64(1, 5, 6, 7, 1).elem(90);
  // The counts, the inline chiplet and its hint.
  b.u64(37, 2).u64(1).str("inner").u64(0, 0, 0, 0, 0, 0).u8(0).u64(1, 0, 4, 5);

  EXPECT_EQ(compute_program_id(program_of_every_kind()), blake3(b.data));
}

TEST(StatementBinding, AbsorbsTheWholeStatementInOrder) {
  const Program program = program_of_every_kind();
  // The fields have different values, so two absorbed in the wrong order would show.
  // min_security_bits has no counterpart in the expected bytes: it is not part of the transcript.
  const ProverConfig config{.num_queries = 148,
                            .min_security_bits = 100,
                            .outer_queries = 121,
                            .zero_knowledge = true,
                            .log_inv_rate = 2,
                            .fold_arity_log = 3,
                            .early_stop_vars = 6};
  const std::vector<ChipletShape> shapes = {{.num_rows = 16, .row_bytes = 20}, {.num_rows = 1, .row_bytes = 24}};
  Transcript transcript("");
  bind_statement_header(std::bit_cast<Digest>(element(7)), program, 96, config, transcript);
  bind_chiplet_shapes(program, shapes, transcript);
  const LookupBusPoints points = bind_lookup_buses(program, shapes, transcript).value();

  Bytes b;
  const auto boundary = [&](int column, int row, int kind) -> Bytes& {
    return b.number("chiplet_bnd_col", column).number("chiplet_bnd_row", row).number("chiplet_bnd_kind", kind);
  };
  b.text("zorvek-transcript-v2", "").number("program_id", 32).elem(7).number("num_columns", 37).number("num_rows", 8);
  b.number("zero_knowledge", 1).number("num_queries", 148).number("log_inv_rate", 2).number("fold_arity_log", 3);
  b.number("early_stop_vars", 6).number("outer_queries", 121).number("main_row_bytes", 96);
  b.number("public_input", 2).elem(200).elem(210);
  boundary(3, 7, 0).number("chiplet_bnd_pub", 1);
  boundary(4, 6, 1).padded("chiplet_bnd_const").elem(30);
  b.text("chiplet_name", "first").number("chiplet_num_rows", 16).number("chiplet_num_cols", 3);
  b.number("chiplet_row_bytes", 20);
  boundary(2, 1, 1).padded("chiplet_bnd_const").elem(100);
  b.text("chiplet_name", "second").number("chiplet_num_rows", 1).number("chiplet_num_cols", 0);
  b.number("chiplet_row_bytes", 24);

  // Sorted by id, each with the log of the tallest table that uses it. "b" is in tables of 8, 16
  // and 1 rows and gets 4; "ab" is just in the one of 1 row and gets 0; the last is in the main
  // table alone, with 8 rows.
  const std::pair<const char*, int> buses[] = {{"a", 4}, {"ab", 0}, {"b", 4}, {"\xC3\xA9", 3}};
  b.number("lookup_bus_count", 4);
  // All ids and heights are absorbed before the first point is drawn, so each point depends on the
  // complete list.
  for (const auto& [id, log_n_max] : buses) b.text("lookup_bus_id", id).number("lookup_bus_n_max", pow2(log_n_max));
  LookupBusPoints expected;
  for (const auto& [id, log_n_max] : buses) {
    b.text("lookup_bus_id", id);
    // With log 0 nothing is drawn for "ab", yet its id is absorbed again and it keeps an empty
    // point in the result.
    expected[id].resize(log_n_max);
    for (TowerB256& coordinate : expected[id]) coordinate = b.draw("r_bus");
  }
  EXPECT_EQ(points, expected);
  // A further draw hashes everything absorbed so far, so one comparison covers each byte above,
  // even those that no earlier draw followed.
  EXPECT_EQ(transcript.challenge("next"), b.draw("next"));
}

TEST(StatementBinding, RefusesALookupHeightThatIsNoPowerOfTwoBeforeAbsorbing) {
  // Zero and a height with two bits set. The first chiplet's 16 is valid, so the second one causes
  // the refusal.
  for (const std::uint64_t num_rows : {0, 12}) {
    Transcript transcript("");
    const std::vector<ChipletShape> shapes = {{.num_rows = 16}, {.num_rows = num_rows}};
    const auto points = bind_lookup_buses(program_of_every_kind(), shapes, transcript);
    ASSERT_FALSE(points);
    EXPECT_EQ(points.error().text(), "Protocol error (transcript): lookup bus N_max must be a non-zero power of two");
    // The next challenge equals that of a new transcript, so the refused call has left nothing
    // behind.
    EXPECT_EQ(transcript.challenge("next"), Transcript("").challenge("next"));
  }
}

}  // namespace
}  // namespace zorvek
