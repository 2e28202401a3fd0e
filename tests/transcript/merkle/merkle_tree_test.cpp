/*
 * Compares the Merkle code with a slow, plain model built straight on BLAKE3. Table makes random
 * column data and gives both its expected leaf hashes and real trees that store their nodes from a
 * chosen level up. An opening from such a tree goes through implied_root, which rebuilds the root
 * as a verifier would and must arrive at the one plain_root finds. The last test feeds in sizes,
 * indices and rows that do not fit and compares the error texts.
 */
#include "transcript/merkle/merkle_tree.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <set>

#include "base/check.h"
#include "platform/blake3.h"
#include "platform/worker_pool.h"

namespace zorvek {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<std::uint64_t>;

Digest plain_leaf(Bytes row, std::uint8_t domain) {
  row.push_back(domain);
  return blake3(row);
}

// The closing byte 1 is none of the leaf domains used here, so a parent and a leaf with a 64-byte
// row hash different input.
Digest plain_parent(const Digest& left, const Digest& right) {
  return Blake3().update(left).update(right).update("\x01").finalize();
}

// Needs a power of two of leaves. With three, the halves would be one leaf each and the middle one
// would be lost; with none, the recursion would not end.
Digest plain_root(std::span<const Digest> leaves) {
  if (leaves.size() == 1) return leaves[0];
  return plain_parent(plain_root(leaves.first(leaves.size() / 2)), plain_root(leaves.last(leaves.size() / 2)));
}

// Random columns of the given widths.
struct Table {
  Table(std::vector<std::size_t> column_widths, std::size_t row_count)
      : widths(std::move(column_widths)), rows(row_count) {
    // Seeded with the row count, so a table of the same shape has the same bytes in each run.
    std::mt19937 random(rows);
    for (const std::size_t width : widths) {
      for (std::uint8_t& byte : columns.emplace_back(width * rows)) byte = static_cast<std::uint8_t>(random());
    }
  }

  std::vector<ColumnSlice> slices() const {
    std::vector<ColumnSlice> out;
    for (std::size_t c = 0; c < widths.size(); ++c) out.push_back({columns[c], widths[c]});
    return out;
  }

  std::vector<Digest> leaves(std::uint8_t domain) const {
    std::vector<Digest> out;
    for (std::size_t r = 0; r < rows; ++r) {
      Bytes row;
      for (std::size_t c = 0; c < widths.size(); ++c) append(row, c, r, 1);
      out.push_back(plain_leaf(row, domain));
    }
    return out;
  }

  // The table of just these subtrees' rows.
  Table gather(const Indices& subtrees, std::size_t level) const {
    // The row count stays 0 in the result, as just its column data is filled. Subtree 3 at level 2
    // brings rows 12 to 15.
    Table out(widths, 0);
    for (std::size_t c = 0; c < widths.size(); ++c) {
      for (const std::uint64_t subtree : subtrees) append(out.columns[c], c, subtree << level, pow2(level));
    }
    return out;
  }

  void append(Bytes& out, std::size_t column, std::size_t first_row, std::size_t count) const {
    const auto bytes = std::span(columns[column]).subspan(first_row * widths[column], count * widths[column]);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }

  // Hashes each block of 2^level rows to one root and builds the tree from those. With 16 rows and
  // level 2 it starts from 4 roots; level 0 starts from the leaves.
  MerkleTree commit(std::size_t level) const {
    std::vector<Digest> roots(rows >> level);
    hash_subtrees(slices(), pow2(level), LeafDomain::Columns, roots).value();
    return MerkleTree::from_subtree_roots(rows, level, roots).value();
  }

  std::vector<std::size_t> widths;
  std::size_t rows;
  std::vector<Bytes> columns;
};

// The root that an opening implies, as a verifier computes it. Every byte of the opening must be used.
Digest implied_root(const MerkleBatchOpening& opening, const Indices& queries, std::size_t row_bytes, std::size_t width,
                    std::size_t cap_width) {
  std::map<std::uint64_t, Digest> known;
  std::size_t bytes_used = 0;
  // The set sorts the queries and drops repeats, so each opened row is read once and in ascending
  // order.
  for (const std::uint64_t leaf : std::set(queries.begin(), queries.end())) {
    Bytes row(row_bytes);
    for (std::uint8_t& byte : row) byte = opening.leaf_values.at(bytes_used++);
    known[leaf] = plain_leaf(row, 2);
  }
  std::size_t siblings_used = 0;
  for (; width > cap_width; width /= 2) {
    std::map<std::uint64_t, Digest> parents;
    for (const auto& [at, node] : known) {
      // at ^ 1 is the other child. For queries 2 and 3 both leaves are known and no sibling is
      // read; their parent 1 then takes node 0 from the opening. The map's ascending order fixes
      // which sibling belongs to which node.
      const Digest other = known.contains(at ^ 1) ? known.at(at ^ 1) : opening.siblings.at(siblings_used++);
      parents[at / 2] = at % 2 == 0 ? plain_parent(node, other) : plain_parent(other, node);
    }
    known = parents;
  }
  std::vector<Digest> cap;
  std::size_t cap_used = 0;
  for (std::size_t at = 0; at < width; ++at)
    cap.push_back(known.contains(at) ? known[at] : opening.cap_nodes.at(cap_used++));
  // Too short an opening makes at() throw above; these three catch one that is too long.
  EXPECT_EQ(bytes_used, opening.leaf_values.size());
  EXPECT_EQ(siblings_used, opening.siblings.size());
  EXPECT_EQ(cap_used, opening.cap_nodes.size());
  return plain_root(cap);
}

template <class T>
std::string error_text(const Result<T>& result) {
  // A success becomes text as well, so a test that expects an error fails with a readable
  // comparison.
  return result ? "no error" : result.error().text();
}

std::string text_of(const ProverError::Cause& cause) { return ProverError(cause).text(); }

TEST(MerkleHash, LeavesAreRowsFollowedByTheDomain) {
  // Covers no columns, an empty column among others, and rows around BLAKE3's chunk of 1024 bytes:
  // 1023 plus the domain byte fills one exactly, while 128 + 900 + 1 = 1029 spills into a second.
  const std::vector<std::vector<std::size_t>> layouts = {{},     {16, 1},    {4, 8, 0, 32, 64, 2},
                                                         {1023}, {128, 900}, {17000}};
  for (const auto& widths : layouts) {
    const Table table(widths, widths == layouts.back() ? 9 : 133);
    const auto expected = table.leaves(4);
    // Hashing starts at row 3, so the first expected leaf is number 3 and three fewer are written.
    std::vector<Digest> leaves(table.rows - 3);
    hash_merkle_leaves(table.slices(), LeafDomain::FoldRound, leaves, 3);
    EXPECT_EQ(leaves, std::vector(expected.begin() + 3, expected.end())) << testing::PrintToString(widths);
  }
  std::vector<Digest> leaves(8);
  // Eight leaves from row 1 on would need row 8 of a table that ends at row 7.
  EXPECT_THROW(hash_merkle_leaves(Table({4}, 8).slices(), LeafDomain::Columns, leaves, 1), CheckFailure);
}

TEST(MerkleTree, RootIsThatOfThePaddedLeaves) {
  EXPECT_EQ(MerkleTree::build_layers({}).root(), Digest{});
  WorkerPool pool(3);
  for (const std::size_t count : {1, 2, 3, 130, 1024, 1025, 4096}) {
    auto leaves = Table({8}, count).leaves(3);
    const MerkleTree tree = pool.run([&] { return MerkleTree::build_layers(leaves); });
    // The new entries are zero digests, the padding that the tree has to match: 130 leaves become
    // 256. num_leaves still reports the count before padding.
    leaves.resize(std::bit_ceil(count));
    EXPECT_EQ(tree.root(), plain_root(leaves)) << count;
    EXPECT_EQ(tree.num_leaves(), count);
  }
}

TEST(MerkleTree, OpeningsVerifyWhateverLevelIsStored) {
  const Table table({16, 1, 4}, 1024);
  const Digest root = plain_root(table.leaves(2));
  std::mt19937 random(1);
  Indices many(100);
  for (std::uint64_t& query : many) query = random() % table.rows;
  // The cap is as wide as num_queries rounded up to a power of two, at least 1 and at most the
  // 1024 leaves: 0 gives 1, 5 gives 8, 5000 gives 1024. It does not depend on how many indices are
  // passed.
  const struct {
    Indices queries;
    std::uint64_t num_queries;
    std::size_t cap_width;
  } cases[] = {
      {{2, 3}, 0, 1}, {{1023}, 1, 1}, {{5, 1, 5, 4, 700}, 5, 8}, {{}, 4, 4}, {many, 128, 128}, {{9, 600}, 5000, 1024},
  };
  WorkerPool(3).run([&] {
    const MerkleTree whole = table.commit(0);
    for (const std::size_t level : {0, 1, 3, 6, 10}) {
      const MerkleTree tree = table.commit(level);
      EXPECT_EQ(tree.root(), root) << level;
      for (const auto& [queries, num_queries, cap_width] : cases) {
        SCOPED_TRACE(testing::Message() << "level " << level << ", cap " << cap_width);
        // The prover's sequence: ask which subtrees are needed, fetch just their rows, then open
        // with them.
        const Table rows = table.gather(tree.needed_subtrees(queries, num_queries).value(), level);
        auto opening = tree.prove_batch_with(queries, num_queries, rows.slices(), LeafDomain::Columns).value();
        EXPECT_EQ(implied_root(opening, queries, 21, table.rows, cap_width), root);
        // The full tree opens without rows and returns no leaf values. All else must agree
        // whatever level is stored.
        opening.leaf_values.clear();
        EXPECT_EQ(opening, whole.prove_batch(queries, num_queries).value());
      }
    }
  });
}

TEST(MerkleTree, NeedsOnlyQueriedSubtreesUnlessTheCapLiesBelowThem) {
  const MerkleTree tree = Table({4}, 16).commit(2);
  // At level 2 leaf 13 lies in subtree 3, and leaves 4 and 7 share subtree 1. Four queries give a
  // cap of the 4 stored roots.
  EXPECT_EQ(tree.needed_subtrees(Indices{13, 4, 7}, 4).value(), (Indices{1, 3}));
  // Five queries widen the cap to 8, one level below the stored roots, so all four subtrees have
  // to be hashed again.
  EXPECT_EQ(tree.needed_subtrees(Indices{13, 4, 7}, 5).value(), (Indices{0, 1, 2, 3}));
}

TEST(MerkleTree, RefusesWhatDoesNotFit) {
  const Table table({4}, 16);
  const MerkleTree tree = table.commit(2);
  Table rows = table.gather({0, 1, 3}, 2);
  // Each subtree holds 4 rows of 4 bytes. Byte 16 is the first of subtree 1 and the last byte
  // belongs to subtree 3; the error names the first of the two.
  rows.columns[0][16] ^= 1;
  rows.columns[0].back() ^= 1;
  EXPECT_EQ(error_text(tree.prove_batch_with(Indices{0, 6, 12}, 1, rows.slices(), LeafDomain::Columns)),
            text_of(MerkleError::SubtreeRootMismatch{1}));
  EXPECT_EQ(error_text(tree.prove_batch(Indices{0}, 1)), text_of(MerkleError::NoLevelBelow{2}));
  // Both 17 and 16 are out of range, and the one that comes first in the queries is reported, not
  // the smallest.
  EXPECT_EQ(error_text(table.commit(0).prove_batch(Indices{2, 17, 16}, 1)),
            text_of(MerkleError::LeafIndexOutOfBounds{17, 16}));
  EXPECT_EQ(error_text(MerkleTree().prove_batch(Indices{0}, 1)), text_of(MerkleError::LeafIndexOutOfBounds{0, 0}));
  EXPECT_EQ(MerkleTree().prove_batch({}, 4).value(), MerkleBatchOpening{});

  // In turn: 3 roots where 16 >> 2 = 4 are due, 12 leaves, a level above log2(16) = 4, a level as
  // large as the word that would be shifted, and no leaves.
  for (const MerkleError::SubtreesDoNotTile bad :
       {MerkleError::SubtreesDoNotTile{16, 2, 3}, {12, 2, 3}, {16, 5, 0}, {16, 64, 16}, {0, 0, 1}}) {
    EXPECT_EQ(error_text(MerkleTree::from_subtree_roots(bad.num_leaves, bad.level, std::vector<Digest>(bad.roots))),
              text_of(bad));
  }
  std::vector<Digest> roots(2);
  for (const std::size_t leaves : {0, 6}) {
    EXPECT_EQ(error_text(hash_subtrees(table.slices(), leaves, LeafDomain::Columns, roots)),
              text_of(MerkleError::SubtreeNotPowerOfTwo{leaves}));
  }
  // Two roots of 8 rows cover the 16 rows exactly, so nothing but the raised flag can make this
  // call fail.
  const std::atomic<std::uint8_t> stop = 1;
  EXPECT_FALSE(hash_subtrees(table.slices(), 8, LeafDomain::Columns, roots, CancelFlag(&stop)));
}

}  // namespace
}  // namespace zorvek
