/*
 * Tests how inline kernels are found for the chiplets inside a table. A hint names an inline
 * chiplet and the root and column where it should start; resolution follows hints through nested
 * chiplets, compares the constraints with the registered ones, and drops a kernel whose roots are
 * already taken. The tests register two tiny product tables with a kernel that computes nothing
 * but records its first column, so a result is a list of columns in the order found.
 */
#include "chiplets/registry.h"

#include <gtest/gtest.h>

#include <map>

#include "base/text.h"
#include "program/fingerprint.h"
#include "program/fixtures.h"
#include "sumcheck/lowering.h"

namespace zorvek::test {
namespace {

// Stands for all of its chiplet's terms, and remembers where it was bound.
class PlacedKernel : public InlineKernel {
 public:
  explicit PlacedKernel(const KernelBinding& binding)
      : first_column(binding.first_column), range_(binding.terms(0, binding.constraints.size())) {}

  static std::unique_ptr<InlineKernel> build(const KernelBinding& binding) {
    return std::make_unique<PlacedKernel>(binding);
  }

  void evaluate(std::span<const RowPair>, std::size_t, std::span<B256>, KernelScratch&) const override {}
  TermRange range() const override { return range_; }
  std::span<const SourceIndex> columns() const override { return {}; }

  std::size_t first_column;

 private:
  TermRange range_;
};

// Root i is x_2i x_(2i+1) + constant.
TableDef products(std::size_t count, std::uint64_t constant = 1) {
  TableDef table = plain_table(std::vector(2 * count, ColumnType::B32));
  ConstraintAst& ast = table.constraint_ast;
  for (std::size_t i = 0; i < count; ++i) {
    // Root i uses its own two columns, so a copy of a smaller table that starts at root r must
    // start at column 2r. Hints with any other pair do not hold.
    const NodeId product = ast.mul(ast.cell(2 * i), ast.cell(2 * i + 1));
    ast.add_root(ast.add(product, ast.constant(constant)));
  }
  return table;
}

TableDef containing(TableDef table, TableDef chiplet, std::vector<InlineKernelHint> hints) {
  table.inline_chiplets = {std::move(chiplet)};
  table.inline_chiplet_kernels = std::move(hints);
  return table;
}

// The first column of each kernel that is resolved when the tables of one and of two products are registered.
std::vector<std::size_t> resolved_columns(const TableDef& table, const RootRangeDigest& digest = root_range_digest) {
  const std::array keys{to_hex(chiplet_fingerprint(products(1))), to_hex(chiplet_fingerprint(products(2)))};
  const std::array entries{ChipletEntry{keys[0], fingerprint_shape(products(1)), nullptr, PlacedKernel::build},
                           ChipletEntry{keys[1], fingerprint_shape(products(2)), nullptr, PlacedKernel::build}};
  const std::vector<B256> cells(2);
  const std::vector<B256> point{B256::one()};
  std::vector<std::vector<B256>> storage(table.num_columns, cells);
  std::vector<PolyVariant> columns;
  for (const std::vector<B256>& column : storage) columns.emplace_back(PolyVariant::B256Column{column, false});
  const LoweredConstraints lowered = lower_table_constraints(table.constraint_ast, columns, point, B256::one()).value();

  KernelLookup lookup(ChipletRegistry(entries, digest));
  const InlineKernels kernels = resolve_inline_kernels(lookup, table, lowered).value();
  std::vector<std::size_t> found;
  // The cast is valid because both registered entries build a PlacedKernel.
  for (const auto& kernel : kernels) found.push_back(static_cast<const PlacedKernel&>(*kernel).first_column);
  return found;
}

// 2^20 words read as bits 2^14 times: 2^40 virtual columns, which a fingerprint would take hours to hash.
TableDef wide_chiplet() {
  VirtualExpanderBuilder expander;
  expander.expand_bits(pow2(20), ColumnType::B64);
  // The first expansion gives 2^20 * 64 = 2^26 bits, and counting it, 2^14 readings make 2^40. The
  // loop therefore starts at 1.
  for (std::size_t i = 1; i < pow2(14); ++i) expander.reuse_expand_bits(0, pow2(20));
  return compile_chiplet_def({.num_columns = pow2(40),
                              .column_layout = std::vector(pow2(20), ColumnType::B64),
                              .virtual_expander = expander.build().value()})
      .value();
}

TEST(KernelResolution, FollowsHintsThatHoldAndDropsKernelsThatMeet) {
  const TableDef one = products(1);
  const TableDef two = products(2);
  // Its inline chiplet sits at root 2 and column 4. Placed at root 1 and column 2 of a larger
  // table, it leads to root 3 and column 6, which is the 6 expected below.
  const TableDef three = containing(products(3), one, {{0, 2, 4}});
  const struct {
    const char* what;
    TableDef table;
    std::vector<std::size_t> columns;
  } cases[] = {
      {"not registered", products(3), {}},
      {"the whole table, which leaves no terms to its inline chiplet", containing(two, one, {{0, 1, 2}}), {0}},
      {"in the order of the hints", containing(products(5), one, {{0, 3, 6}, {0, 1, 2}}), {6, 2}},
      {"the first of two that meet", containing(products(5), two, {{0, 2, 4}, {0, 1, 2}, {0, 0, 0}}), {4, 0}},
      {"through a chiplet that is not registered", containing(products(5), three, {{0, 1, 2}}), {6}},
      {"another constant", containing(products(3, 7), one, {{0, 0, 0}}), {}},
      {"other columns", containing(products(3), one, {{0, 1, 1}, {0, 0, 2}}), {}},
      {"roots past the end", containing(products(3), two, {{0, 2, 4}}), {}},
      {"no such chiplet", containing(products(3), one, {{1, 0, 0}}), {}},
      {"offsets that would wrap", containing(products(5), three, {{0, U64_MAX - 1, U64_MAX - 3}}), {}},
      {"a chiplet of the shape of none", containing(products(3), wide_chiplet(), {{0, 0, 0}, {0, 1, 2}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved_columns(c.table), c.columns) << c.what;
}

TEST(KernelResolution, VisitsAPlacementOnceHoweverManyPathsReachIt) {
  TableDef table = products(1);
  // Two equal hints at each of 60 levels make 2^60 paths to the same place, so a search that
  // walked each path would not finish.
  for (int level = 0; level < 60; ++level) table = containing(products(3), table, {{0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(resolved_columns(table), std::vector<std::size_t>{0});
}

// Hints that match nothing are refused by their shape, before anything is hashed; those that match are hashed once.
TEST(KernelResolution, HashesNothingForHintsThatMatchNothing) {
  constexpr std::size_t HINTS = 40;
  std::vector<InlineKernelHint> hints;
  hints.reserve(HINTS);
  // Hint i points at root i and column 2i, where the shape of a product is right and the constant
  // is not.
  for (std::size_t i = 0; i < HINTS; ++i) hints.push_back({0, i, 2 * i});
  // Every hint is inside the table, and none holds: the table adds another constant.
  const TableDef table = containing(products(HINTS, 7), products(1), hints);

  // The counts are kept by address, which works because resolved_columns takes the table by
  // reference. A tree that was never hashed reads as 0.
  std::map<const ConstraintAst*, std::size_t> digests;
  const RootRangeDigest counted = [&](const ConstraintAst& ast, std::size_t first, std::size_t count,
                                      std::size_t base) {
    ++digests[&ast];
    return root_range_digest(ast, first, count, base);
  };
  EXPECT_EQ(resolved_columns(table, counted), std::vector<std::size_t>{});
  EXPECT_EQ(digests[&table.inline_chiplets[0].constraint_ast], 0);
  EXPECT_EQ(digests[&table.constraint_ast], 0);
}

}  // namespace
}  // namespace zorvek::test
