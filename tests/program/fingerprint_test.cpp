/*
 * Recomputes a table's fingerprint by joining its bytes by hand and hashing them, then compares
 * that with the library's result. Constraint nodes are hashed from the leaves up, each parent
 * taking in the digests of its children, and the root digests form a section that
 * `root_range_digest` must reproduce on its own. Any change to the byte format has to be made in
 * this test as well.
 */
#include "program/fingerprint.h"

#include "fixtures.h"
#include "platform/blake3.h"

namespace zorvek::test {
namespace {

// `value` as `size` little-endian bytes.
std::string le(std::uint64_t value, std::size_t size) {
  // Bytes past the eighth stay zero, which lets a 64-bit value fill a 16-byte field. The bound on
  // `i` also keeps the shift below 64, where it would be undefined.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size && i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string text(const Digest& digest) { return {digest.begin(), digest.end()}; }
std::string hash(const std::string& bytes) { return text(Blake3().update(bytes).finalize()); }

TEST(Fingerprint, EqualsTheHandAssembledBytes) {
  TableDef table = plain_table({ColumnType::B32, ColumnType::Bit});
  ConstraintAst& ast = table.constraint_ast;
  const NodeId scaled = ast.scale(ast.cell(1, true), TowerB256{{3, 0, 0x0100, 0}});
  const NodeId product = ast.mul(ast.constant(7), scaled);
  ast.constant(99);  // no root reaches it
  ast.add_root(ast.sum({product, ast.add(scaled, product)}), "labels do not count");
  ast.add_root(ast.cell(0));
  table.permutation_checks = {{"ids do not count",
                               {.selector = 1,
                                .recv_selector = 0,
                                .sources = {{ColumnKey{1}, "xy"},
                                            {ColumnsKey{{0, 1}}},
                                            {RowIndexLeBytesKey{4}},
                                            {ConstantKey{5, 6}},
                                            {RowIndexByteKey{2}},
                                            {PhaseColumnKey{1}},
                                            {EmitRankKey{EmitSide::Response}}}}},
                              {"", {.kind = BusKind::Lookup}}};

  const auto tag = [](std::uint64_t value) { return le(value, 1); };
  // The low half of a constant takes 16 bytes, and the high half follows without its trailing zero
  // bytes: 0x0100 adds the two bytes 00 01, while the 7 below adds none.
  const std::string d_scaled = hash(tag(4) + le(3, 16) + le(0x0100, 2) + hash(tag(0) + le(1, 4) + tag(1)));
  const std::string d_product = hash(tag(3) + hash(tag(1) + le(7, 16)) + d_scaled);
  // Children are hashed in the order they were given, and a shared node such as the product simply
  // contributes its digest twice. Node numbers do not enter, so the unused constant leaves no
  // trace.
  const std::string d_sum = hash(tag(5) + le(2, 8) + d_product + hash(tag(2) + d_scaled + d_product));
  const std::string constraints = le(2, 8) + d_sum + hash(tag(0) + le(0, 4) + tag(0));
  const std::string no_label = le(0, 8);
  // Each source is a tag, its fields and a length-prefixed label. An absent label is therefore a
  // zero length, not nothing.
  const std::string first = le(7, 8) + tag(0) + le(1, 8) + le(2, 8) + "xy" +      //
                            tag(1) + le(2, 8) + le(0, 8) + le(1, 8) + no_label +  //
                            tag(2) + le(4, 8) + no_label +                        //
                            tag(3) + le(5, 8) + le(6, 8) + no_label +             //
                            tag(4) + le(2, 8) + no_label +                        //
                            tag(5) + le(1, 8) + no_label +                        //
                            tag(6) + tag(1) + no_label +                          //
                            tag(1) + le(1, 8) + tag(0);
  const std::string second = le(0, 8) + tag(0) + tag(1);
  EXPECT_EQ(text(chiplet_fingerprint(table)), hash("zorvek.chiplet.fingerprint.v2" + tag(0) + le(2, 8) + tag(3) +
                                                   tag(0) + constraints + le(2, 8) + first + second));
  EXPECT_EQ(text(root_range_digest(ast, 0, 2, 0).value()), hash(constraints));

  // Only the first root stays at or above column 1.
  EXPECT_TRUE(root_range_digest(ast, 0, 1, 1));
  // The second root reads column 0, below the bound. The next two ranges run past the two roots:
  // the arguments are a start and a count, so 1 and 2 would end at 3, and U64_MAX plus 2 would
  // wrap to 1.
  EXPECT_FALSE(root_range_digest(ast, 0, 2, 1));
  EXPECT_FALSE(root_range_digest(ast, 1, 2, 0));
  EXPECT_FALSE(root_range_digest(ast, U64_MAX, 2, 0));
}

}  // namespace
}  // namespace zorvek::test
