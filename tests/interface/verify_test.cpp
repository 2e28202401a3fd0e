/*
 * Feeds the bundle verifier small buffers, sound and broken, and checks whether it accepts them.
 * Faults in the root and its vtable are written byte by byte, and those further in are made by a
 * BundleEditor from named edits. Nearly all go through verifies(), which derives the limits from
 * the buffer's length as a caller would; the exact count of the apparent size sets its own limit.
 * An editor keeps its edits from one apply() to the next, so where a test reuses one, its cases
 * build on each other and their order matters.
 */
#include "interface/bundle/verify.h"

#include <gtest/gtest.h>

#include "interface/bundle_editor.h"

namespace zorvek::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool verifies(const Bytes& bytes) { return verify_bundle(bytes, bundle_verifier_options(bytes.size())); }
// Starts from a new editor, so no case sees the edits of another.
bool edits_verify(const std::vector<Edit>& edits) { return verifies(BundleEditor().apply(edits).bytes()); }

TEST(VerifyBundle, JudgesRootsAndVtables) {
  // The first four bytes are the root table's position, little-endian. The table starts with a
  // signed offset that is subtracted from its own position to find the vtable, which opens with
  // two 16-bit sizes, its own and the table's. In the last case the table is at 12 and its vtable
  // at 12 - 8 = 4; the one field is at 12 + 4 = 16, just past the 16 bytes.
  const struct {
    const char* what;
    Bytes bytes;
    bool valid;
  } cases[] = {
      {"empty", {}, false},
      {"shorter than an offset", {0, 0, 0}, false},
      {"an offset of 0: a table that is its own vtable", {0, 0, 0, 0}, true},
      {"root past the end", {4, 0, 0, 0}, false},
      {"root offset that would wrap in 32 bits", {0xFC, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, false},
      {"misaligned root", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"vtable of two entries, whose table size is ignored", {8, 0, 0, 0, 4, 0, 0xFF, 0xFF, 4, 0, 0, 0}, true},
      {"vtable of odd length", {8, 0, 0, 0, 5, 0, 4, 0, 4, 0, 0, 0}, false},
      {"vtable that runs past the end", {8, 0, 0, 0, 10, 0, 4, 0, 4, 0, 0, 0}, false},
      {"vtable at an odd position", {8, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0, 0}, false},
      {"vtable before the start", {4, 0, 0, 0, 6, 0, 0, 0}, false},
      {"vtable after the end", {4, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF}, false},
      {"the most negative vtable offset", {4, 0, 0, 0, 0, 0, 0, 0x80}, false},
      {"field past the end", {12, 0, 0, 0, 6, 0, 8, 0, 4, 0, 0, 0, 8, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(verifies(c.bytes), c.valid) << c.what;
}

// Placement decides here, not content: the same version 9 passes with 4 as the last number of its
// edit and fails with 2.
TEST(VerifyBundle, JudgesAlignmentAndNoValue) {
  // A path such as fixed_columns[0].kind needs an element to exist, so this edit goes before those
  // that reach into it.
  const Edit column{"fixed_columns", EmptyTables{}};
  const Edit boundary{"boundary_constraints", EmptyTables{}};
  const struct {
    std::vector<Edit> edits;
    bool valid;
  } cases[] = {
      {{{"version", 9U, 4}}, true},
      {{{"version", 9U, 2}}, false},
      {{{"num_rows", 1U}}, true},
      {{{"num_rows", 1U, 4}}, false},
      {{{"column_layout", List{"\xC8"}, 4}}, true},
      {{{"column_layout", List{"\x01"}, 2}}, false},
      {{column, {"fixed_columns[0].kind", 200U, 1}}, true},
      {{column, {"fixed_columns[0].sparse_rows", List{"", 8}}}, true},
      {{column, {"fixed_columns[0].sparse_rows", List{"", 8}, 4}}, false},  // though a FirstRow column never reads it
      {{column, {"fixed_columns[0].values", List{std::string(32, 'x'), 32}, 4}}, true},
      {{column, {"fixed_columns[0].values", List{std::string(32, 'x'), 16}}}, false},  // claims two elements
      {{boundary, {"boundary_constraints[0].constant_value", 1U, 3}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(edits_verify(c.edits), c.valid) << "case " << &c - cases;
}

TEST(VerifyBundle, StringsAreUtf8AndTerminated) {
  // The first and last code points around each boundary: U+0080, U+0800, U+D7FF and U+E000 on both
  // sides of the surrogates, U+10000 and U+10FFFF.
  for (const char* text : {"", "plain", "\xC2\x80", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80",
                           "\xF4\x8F\xBF\xBF!"}) {
    EXPECT_TRUE(edits_verify({{"name", List{text}}})) << text;
  }
  // Stray continuation bytes, overlong forms such as C1 BF for U+007F, sequences cut short, the
  // surrogates U+D800 and U+DFFF, a value above U+10FFFF, and lead bytes that UTF-8 does not have.
  for (const char* text : {"\x80", "\xC1\xBF", "\xC2", "\xC2!", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
                           "\xE2\x82", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF"}) {
    EXPECT_FALSE(edits_verify({{"name", List{text}}})) << testing::PrintToString(text);
  }
  Bytes bytes = BundleEditor().apply({{"name", List{"last"}}}).bytes();
  // Relies on the name lying last in the buffer, so that the final byte is its terminator.
  bytes.back() = '!';
  EXPECT_FALSE(verifies(bytes));
  EXPECT_FALSE(verifies(Bytes(bytes.begin(), bytes.end() - 1)));
}

TEST(VerifyBundle, LimitsDepthAndTables) {
  BundleEditor editor;
  std::string path = "inline_chiplets";
  // The root is depth 1, and each round hangs one more table under the last one. That works only
  // because the editor keeps the earlier rounds.
  for (std::size_t depth = 2; depth <= 65; ++depth, path += "[0].inline_chiplets") {
    EXPECT_EQ(verifies(editor.apply({{path, EmptyTables{}}}).bytes()), depth <= 64) << depth;
  }
  // The root counts as well: 999,999 and the root make 1,000,000 tables, the most that is
  // accepted.
  EXPECT_TRUE(edits_verify({{"chiplet_traces", EmptyTables{999'999}}}));
  EXPECT_FALSE(edits_verify({{"chiplet_traces", EmptyTables{1'000'000}}}));
}

// Accepting a size and refusing one less pins the count to a single number.
TEST(VerifyBundle, CountsTheApparentSizeExactly) {
  const auto expect_size = [](const Bytes& bytes, std::size_t size) {
    EXPECT_TRUE(verify_bundle(bytes, {.max_apparent_size = size}));
    EXPECT_FALSE(verify_bundle(bytes, {.max_apparent_size = size - 1}));
  };
  // The root offset, the table, the vtable's length, the vtable, 19 slots and the version.
  BundleEditor editor;
  // The vtable takes 4 + 19 * 2 = 42 bytes, and its 19 slots count again for 38. The sum is 94,
  // from which the next line goes on, as that one's 105 is the start of the third.
  expect_size(editor.apply({{"version", 9U}}).bytes(), 4 + 4 + 2 + 42 + 38 + 4);
  // A string's offset, length and bytes, but not its terminator.
  expect_size(editor.apply({{"name", List{"abc"}}}).bytes(), 94 + 4 + 4 + 3);
  // A list's offset and length; for each table its offset twice, then the table and the length of its empty vtable.
  expect_size(editor.apply({{"chiplet_defs", EmptyTables{2}}}).bytes(), 105 + 4 + 4 + 2 * (8 + 4 + 2));

  // The limit is 16 times the buffer, held between 2^20 and 2^31. 65535 * 16 falls 16 short of
  // 2^20 and is raised to it, while 65537 * 16 is 16 above.
  EXPECT_EQ(bundle_verifier_options(65535).max_apparent_size, pow2(20));
  EXPECT_EQ(bundle_verifier_options(65537).max_apparent_size, pow2(20) + 16);
  EXPECT_EQ(bundle_verifier_options(pow2(62)).max_apparent_size, pow2(31));
}

TEST(VerifyBundle, RefusesASmallBufferThatDescribesAHugeProgram) {
  const auto sharing_one_megabyte = [](std::size_t references) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto values = fbb.CreateVectorOfStructs(std::vector<wire::ElementBytes>(32768));
    const auto column = wire::CreateFixedColumn(fbb, 0, wire::FixedShapeKind::Dense, 0, 0, values);
    // Repeats one offset, so a further reference costs the buffer 4 bytes but adds a whole
    // megabyte to the apparent size.
    const auto columns = fbb.CreateVector(std::vector(references, column));
    wire::ProgramBundleBuilder root(fbb);
    root.add_fixed_columns(columns);
    fbb.Finish(root.Finish());
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
  };
  // The buffer is a little over 1 MiB, so its limit is a little over 16 MiB: 15 readings of the
  // values fit and 17 do not.
  EXPECT_TRUE(verifies(sharing_one_megabyte(15)));
  EXPECT_FALSE(verifies(sharing_one_megabyte(17)));
}

}  // namespace
}  // namespace zorvek::test
