/*
 * Checks the commitment and opening of the outer rows against a plain model that writes out every
 * codeword, and checks what the pad and auxiliary rows contain. The model builds whole columns
 * with plain_columns and hashes them with plain_tree. messages_of turns coefficients back into
 * message cells, so that the later tests can look at single slots. The last test covers the errors
 * and the state of the transcript after them.
 */
#include "outer/outer_rows.h"

#include <gtest/gtest.h>

#include <set>

#include "encoding/additive_ntt.h"
#include "encoding/cantor_basis.h"
#include "platform/blake3.h"
#include "platform/worker_pool.h"
#include "support/random.h"
#include "support/statement.h"

namespace zorvek::test {
namespace {

// Row by row, with every codeword spelled out. Entry j is column j.
std::vector<std::vector<TowerB256>> plain_columns(const RowMatrix& messages, std::size_t code_len) {
  std::vector<std::vector<TowerB256>> columns(code_len);
  for (std::size_t row = 0; row < messages.rows(); ++row) {
    std::vector<B256> word(code_len, B256::zero());
    for (std::size_t j = 0; j < messages.length(); ++j) word[j] = messages.at(row, j);
    // The message holds the values at the first points of the domain. The inverse transform turns
    // them into coefficients, and the zeros behind them extend these to the length of the code.
    AdditiveNtt<B256>::inverse(std::span(word).first(messages.length()), B256::zero());
    // The codeword is taken at points code_len to 2 * code_len - 1, so it does not repeat the
    // message, which sits at points 0 and up.
    AdditiveNtt<B256>::forward(word, cantor_point<B256>(code_len));
    const std::vector<TowerB256> cells = to_tower(word);
    for (std::size_t j = 0; j < code_len; ++j) columns[j].push_back(cells[j]);
  }
  return columns;
}

MerkleTree plain_tree(const std::vector<std::vector<TowerB256>>& columns) {
  std::vector<Digest> leaves;
  for (const std::vector<TowerB256>& column : columns) {
    // A leaf hashes the cells of its column from the first row to the last, and then one more
    // byte, 3.
    leaves.push_back(Blake3().update(ColumnSlice::of(std::span(column), 1).bytes).update("\x03").finalize());
  }
  return MerkleTree::build_layers(leaves);
}

TEST(OuterRows, CommitmentAndOpeningEqualThoseOfWholeCodewords) {
  Random random(1);
  WorkerPool pool(3);
  // The last matrix is tall: it is encoded a tile of rows at a time.
  for (const auto& [rows, k] : {std::pair<std::size_t, std::size_t>{1, 2}, {8, 4}, {35, 128}, {TALL_ROWS + 4, 4}}) {
    RowMatrix messages(rows, k);
    for (std::size_t i = 0; i < rows * k; ++i) messages.at(i / k, i % k) = random.b256();
    const std::size_t n = 16 * k;
    const auto columns = plain_columns(messages, n);
    const MerkleTree tree = plain_tree(columns);

    // Ascending and distinct, in several blocks of k positions. For k = 4 they are 0, 1, 4, 11, 38
    // and 63 out of 64.
    const std::vector<std::uint64_t> positions{0, 1, k, 3 * k - 1, 9 * k + k / 2, n - 1};
    std::vector<TowerB256> values;
    // The opening lists its values column after column, each with one cell per row.
    for (const std::uint64_t j : positions) values.insert(values.end(), columns[j].begin(), columns[j].end());

    const auto check = [&] {
      const OuterRowCommitment commitment = commit_outer_rows(messages, n, {}).value();
      EXPECT_EQ(commitment.tree.root(), tree.root());
      EXPECT_TRUE(open_outer_rows(commitment.coefficients, commitment.tree, positions, 8, {}).value().values == values);
    };
    // Once from the test's own thread and once from inside a pool: the root and the opened values
    // must not depend on it.
    check();
    pool.run(check);
  }
}

// The longest code whose points lie in B16, and the next, against transforms in B256.
TEST(OuterRows, LongCodesAreEncodedAlikeOnBothSidesOfTheLanesLimit) {
  Random random;
  // A code of length n uses points n to 2n - 1. For POINTS / 2 these end at POINTS - 1, and for
  // POINTS they all lie beyond that.
  for (const std::size_t n : {LaneTwiddle::POINTS / 2, LaneTwiddle::POINTS}) {
    const std::size_t k = 16;
    RowMatrix values(1, k);
    for (std::size_t j = 0; j < k; ++j) values.at(0, j) = random.b256();
    const OuterRowCommitment commitment = commit_outer_rows(values, n, {}).value();

    std::vector<std::uint64_t> positions;
    std::vector<TowerB256> expected;
    for (std::size_t j = 5; j < n; j += 1021) {
      // Evaluates just the block of k points that holds position j, which overwrites the previous
      // block. For j = 1026 that is the block at n + 1024, and the cell is in slot 2.
      values.evaluate(commitment.coefficients, n + j / k * k);
      positions.push_back(j);
      expected.push_back(to_tower(values.at(0, j % k)));
    }
    EXPECT_TRUE(
        open_outer_rows(commitment.coefficients, commitment.tree, positions, positions.size(), {}).value().values ==
        expected)
        << n;
  }
}

RowMatrix messages_of(RowMatrix coefficients) {
  // The parameter is a copy, so it can be overwritten in place. Offset 0 is where the message
  // cells lie.
  coefficients.evaluate(coefficients, 0);
  return coefficients;
}

// With the quick configuration a message has 7 data slots and 9 random ones.
TEST(OuterRows, DataSlotsHoldTheCellsAndNoRandomCellRepeats) {
  // 14 masked values fill the 7 data slots of two rows exactly, and 13 leave a last slot that must
  // be zero. No wires still take one row per wire component, and 8 wires take two.
  for (const OuterScalarCounts counts : {OuterScalarCounts{14, 0}, OuterScalarCounts{13, 8}}) {
    Transcript transcript("rows");
    const auto wires = Random(2).vector<WireTriple>(counts.wires);
    const PadCommitment pad = commit_pad_rows(counts, quick_config(true), {}, transcript, {}).value();
    const RowMatrix pad_rows = messages_of(pad_row_coefficients(pad).value());
    const RowMatrix aux = messages_of(commit_aux_rows(pad, wires, {}, transcript, {}).value().coefficients);
    const std::size_t g = counts.wires == 0 ? 1 : 2;
    ASSERT_EQ(pad_rows.rows(), 2);
    // The rows of x, y and z, g of each, and five more.
    ASSERT_EQ(aux.rows(), 3 * g + 5);

    for (std::size_t i = 0; i < 14; ++i) {
      EXPECT_EQ(pad_rows.at(i / 7, i % 7), i < counts.masked ? pad.pad.values()[i] : B256::zero());
    }
    for (std::size_t i = 0; i < 7 * g; ++i) {
      // With g = 2, wire 8 lies in slot 1 of rows 1, 3 and 5. Slots beyond the last wire hold
      // zeros.
      const WireTriple wire = i < wires.size() ? wires[i] : WireTriple{};
      EXPECT_TRUE(aux.at(i / 7, i % 7) == wire.x && aux.at(g + i / 7, i % 7) == wire.y &&
                  aux.at(2 * g + i / 7, i % 7) == wire.z);
    }

    // Zero is in the set from the start, so a cell that was left zero fails as a repeat.
    std::set<Digest> seen{Digest{}};
    const auto is_fresh = [&](const B256& cell) { return seen.insert(std::bit_cast<Digest>(cell)).second; };
    for (const B256& entry : pad.pad.values()) EXPECT_TRUE(is_fresh(entry));
    B256 m1_sum = B256::zero();
    for (std::size_t slot = 0; slot < 16; ++slot) {
      m1_sum += aux.at(3 * g + 1, slot);
      for (std::size_t row = 0; row < 2 && slot >= 7; ++row) EXPECT_TRUE(is_fresh(pad_rows.at(row, slot)));
      // In the data slots the wire rows are skipped, since they were compared above and their
      // padding repeats zeros. In the random slots all rows count.
      for (std::size_t row = slot < 7 ? 3 * g : 0; row < aux.rows(); ++row) {
        // Row 3g + 3 has zeros in its data slots and fresh cells in the others.
        EXPECT_TRUE(row == 3 * g + 3 && slot < 7 ? aux.at(row, slot).is_zero() : is_fresh(aux.at(row, slot)));
      }
    }
    // Row 3g + 1 sums to zero over its 16 slots, although each of its cells is fresh.
    EXPECT_TRUE(m1_sum.is_zero());
  }
}

// The pad rows are made again for the opening, a tile of rows at a time when there are many, as they were committed.
TEST(OuterRows, PadRowsAreMadeAgainAsCommitted) {
  for (const std::size_t masked : {std::size_t{14}, 7 * (TALL_ROWS + 5)}) {
    Transcript transcript("rows");
    const PadCommitment pad = commit_pad_rows({masked, 0}, quick_config(true), {}, transcript, {}).value();
    const RowMatrix pad_rows = messages_of(pad_row_coefficients(pad).value());
    ASSERT_EQ(pad_rows.rows(), masked / 7);
    // An equal root shows that the random slots were reproduced as well. The loop below then ties
    // the data slots to the pad.
    EXPECT_EQ(commit_outer_rows(pad_rows, pad.params.code_len, {}).value().tree.root(), pad.tree.root());
    for (const std::size_t i : {std::size_t{0}, masked / 2, masked - 1}) {
      EXPECT_EQ(pad_rows.at(i / 7, i % 7), pad.pad.values()[i]);
    }
  }
}

TEST(OuterRows, Failures) {
  const std::atomic<std::uint8_t> requested = 1;
  const CancelFlag cancel(&requested);
  Transcript transcript("rows");
  const PadCommitment pad = commit_pad_rows({5, 0}, quick_config(true), {}, transcript, {}).value();
  // Drawn from a copy, because drawing a challenge could change the transcript whose state is to
  // be compared.
  const Digest state = Transcript(transcript).challenge_bytes("state");

  // The pad was committed for no wires, so a single one is rejected.
  EXPECT_EQ(commit_aux_rows(pad, std::vector<WireTriple>(1), {}, transcript, {}).error().text(),
            "Protocol error (outer): lp08");
  EXPECT_TRUE(is_cancellation(commit_pad_rows({5, 0}, quick_config(true), {}, transcript, cancel).error()));
  EXPECT_TRUE(is_cancellation(commit_aux_rows(pad, {}, {}, transcript, cancel).error()));
  EXPECT_TRUE(is_cancellation(commit_outer_rows(RowMatrix(1, 2), 32, cancel).error()));
  EXPECT_TRUE(is_cancellation(
      open_outer_rows(pad_row_coefficients(pad).value(), pad.tree, std::vector<std::uint64_t>{3}, 1, cancel).error()));
  // Neither the rejected call nor the cancelled ones may have changed the transcript.
  EXPECT_EQ(transcript.challenge_bytes("state"), state);
}

}  // namespace
}  // namespace zorvek::test
