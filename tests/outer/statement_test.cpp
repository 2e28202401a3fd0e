// The prover never looks at its own target, so these tests do: they evaluate the affine rows on the cells.
#include "outer/statement.h"

#include <gtest/gtest.h>

#include <functional>

#include "outer/masked_proof.h"
#include "outer/opening.h"
#include "program/circuit_builder.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

// The sum of the rows [begin, end) at random scales: zero if they all hold.
B256 residual(const MaskedProof& proof, std::size_t begin, std::size_t end) {
  // Rows outside the range keep scale zero and drop out of the sum, so a nonzero result blames
  // this range alone. Within it, independent random scales keep two broken rows from cancelling
  // each other except with negligible probability.
  std::vector<B256> scales(proof.statement.row_count(), B256::zero());
  Random random(begin);
  for (std::size_t row = begin; row < end; ++row) scales[row] = random.b256();
  const LinearizedStatement linear = build_linearized_statement(proof.statement, scales).value();

  // Addition in this field is its own inverse, so starting from the target and adding weight times
  // cell gives zero exactly when the combined row meets its target.
  B256 sum = linear.target();
  for (std::size_t i = 0; i < proof.pad->pad.size(); ++i)
    sum += linear.weights(CellKind::Pad)[i] * proof.pad->pad.values()[i];
  // Wires carry three cells each, and the weights of X, Y and Z share the wire's index.
  for (std::size_t i = 0; i < proof.wires.size(); ++i) {
    const auto& [x, y, z] = proof.wires[i];
    sum += linear.weights(CellKind::X)[i] * x + linear.weights(CellKind::Y)[i] * y + linear.weights(CellKind::Z)[i] * z;
  }
  return sum;
}

// Names the kinds of rows that fail.
std::string broken_rows(const MaskedProof& proof) {
  // The cursor `row` walks the statement's rows in their layout order, and each check takes the
  // next `count` of them. The order and sizes of the calls below must therefore match that layout,
  // or failures are reported under the wrong name.
  std::string names;
  std::size_t row = 0;
  const auto check = [&](std::size_t count, const std::string& name) {
    // An empty kind is skipped. Names are joined by single spaces in row order, which is the form
    // that the expected strings below rely on, such as "main balance".
    if (count != 0 && !residual(proof, row, row + count).is_zero()) names += (names.empty() ? "" : " ") + name;
    row += count;
  };
  // The rows of all tables come first, table by table. The batch, chain and balance rows are
  // shared and follow once.
  for (const TableStatement& table : proof.statement.tables) {
    const std::size_t pins = table.proof->definition->fixed_columns.size();
    const std::size_t planes = table.proof->helper_evals.size();
    check(2 * table.product_wires(), "product");
    check(1, "main");
    check(2 * table.bus_wires.size(), "bus");
    check(pins, "value");
    check(planes, "key");
    // The claim rows start with one per pinned column and one per helper evaluation, and what is
    // left is packing. The subtraction is unsigned, so there must be at least that many claim
    // rows.
    check(table.claim_rows.size() - pins - planes, "packing");
  }
  check(1, "batch");
  // The first of the batch's rows was checked just above, so the chain gets one row less than the
  // batch counts.
  check(proof.statement.batch.row_count() - 1, "chain");
  check(proof.statement.balance_rows.size(), "balance");
  // Guards the walk itself: a kind of row that is added to the statement but not here leaves the
  // cursor short of the end.
  EXPECT_EQ(row, proof.statement.row_count());
  return names;
}

// The rows hold, the pad is used up, and every cell is tied to some row.
void expect_sound(const Statement& statement) {
  const MaskedProof proof(statement);
  EXPECT_EQ(broken_rows(proof), "");
  // The position must end exactly at the size, so that no pad cell is left over.
  EXPECT_EQ(proof.pad->pad.position(), proof.pad->pad.size());
  EXPECT_EQ(proof.wires.size(), proof.pad->counts.wires);
  // The products are not affine, so no residual can see them. They are compared directly on the
  // wire cells.
  for (const auto& [x, y, z] : proof.wires) ASSERT_EQ(x * y, z);

  // With a random scale on every row, the weight of a cell is a random combination of its
  // coefficients. A weight of zero therefore means, but for a negligible chance, that no row reads
  // the cell, and a prover could change it unnoticed.
  const auto scales = Random(1).vector<B256>(proof.statement.row_count());
  const LinearizedStatement linear = build_linearized_statement(proof.statement, scales).value();
  for (const CellKind kind : {CellKind::Pad, CellKind::X, CellKind::Y, CellKind::Z}) {
    EXPECT_EQ(std::ranges::count(linear.weights(kind), B256::zero()), 0) << int{std::to_underlying(kind)};
  }
}

// Building consumes the circuit, so it is taken by value and moved. The witness only gets its
// shape here, and the callers fill in the cells.
Statement statement_of(CircuitBuilder circuit) {
  const CircuitDeclaration declaration = std::move(circuit).build().value();
  Statement statement{
      .program = {.main = declaration.table, .num_rows = declaration.num_rows, .chiplet_defs = declaration.groups}};
  statement.witness.main = TableWitness(declaration.table.column_layout, declaration.num_rows);
  return statement;
}

// Physical columns: for each of the types in turn, a, b and c = a b', and one that nothing reads.
Statement products(std::span<const ColumnType> types, std::size_t rows) {
  CircuitBuilder circuit = CircuitBuilder::create("products", rows).value();
  for (const ColumnType type : types) {
    // Four columns per type, so type number t owns columns 4t to 4t + 3. The filling loops below
    // use the same numbering.
    const ColRange v = circuit.columns(4, type);
    const ExprRef product = circuit.cell(v.at(0)) * circuit.next(v.at(1));
    const ExprRef dead = product * product;
    // The 5 added here cancels against the constant 5 in the sum below, since equal terms add to
    // zero. What remains is 7 (a b' + c) = 0, which says c = a b' by way of scaled and constant
    // nodes.
    const ExprRef c = circuit.cell(v.at(2)) + circuit.constant(5);
    circuit.assert_zero(circuit.sum(std::array{product.scaled(7), c.scaled(7), circuit.constant(5).scaled(7)}));
    // Puts a sum into the expression graph that no constraint uses, so the proof has to cope with
    // unused nodes.
    circuit.ast().add(dead.node, dead.node);
  }
  Statement statement = statement_of(std::move(circuit));
  TableWitness& cells = statement.witness.main;
  Random random(rows);
  for (std::size_t t = 0; t < types.size(); ++t) {
    // A random word has 64 bits, so wider types get values of 64 bits only. Shifting by 64 - bits
    // keeps the value in range: a Bit column shifts by 63 and gets 0 or 1.
    const std::size_t bits = std::min<std::size_t>(column_type_bits(types[t]), 64);
    for (const std::size_t column : {4 * t, 4 * t + 1, 4 * t + 3}) {
      for (std::size_t row = 0; row < rows; ++row) cells.set_tower(column, row, random.word() >> (64 - bits));
    }
    for (std::size_t row = 0; row < rows; ++row) {
      // The next row wraps around, so with 4 rows the product in row 3 takes b from row 0. The
      // columns a and b must be complete before this loop.
      cells.set_tower(4 * t + 2, row, tower_mul(cells.tower(4 * t, row), cells.tower(4 * t + 1, (row + 1) % rows)));
    }
  }
  return statement;
}

// Words that are read as bits and whole. The second of each type is the first, one row later.
Statement words_and_bits(std::size_t rows) {
  CircuitBuilder circuit = CircuitBuilder::create("words", rows).value();
  // Leaves out the first type and those after the fifth. The four that remain are 8, 16, 32 and 64
  // bits wide, so the shift by 64 - width below stays within a word.
  const std::span<const ColumnType> types = std::span(COLUMN_TYPES).subspan(1, 4);
  std::vector<Packed> groups;
  for (const ColumnType type : types) groups.push_back(circuit.packed(2, type));
  for (const Packed& group : groups) {
    const ColRange words = circuit.words(group);
    // The whole read is of word 0 in the next row and the bit reads are of word 1 in this row, so
    // one constraint ties two columns through both views. The witness must hold the same value in
    // both places.
    circuit.assert_packing(circuit.next(words.at(0)), circuit.column_cells(group.bits(1)));
    circuit.assert_boolean(circuit.cell(group.bits(0).at(3)));
  }
  Statement statement = statement_of(std::move(circuit));
  Random random(rows);
  for (std::size_t t = 0; t < types.size(); ++t) {
    for (std::size_t row = 0; row < rows; ++row) {
      const std::uint64_t word = random.word() >> (64 - column_type_bits(types[t]));
      statement.witness.main.set_tower(2 * t, (row + 1) % rows, word);
      statement.witness.main.set_tower(2 * t + 1, row, word);
    }
  }
  return statement;
}

// Columns 0 and 1 agree through a Permutation bus, 2 and 3 through another one on the rows that column 6 selects, and 4
// and 5 through a Lookup bus. Column 7 is pinned too, column 8 has a boundary, and a cubic constraint lets units pair.
Statement buses(std::size_t rows, bool paired) {
  CircuitBuilder circuit = CircuitBuilder::create("buses", rows).value();
  circuit.columns(6, ColumnType::B32);
  const ColRange flags = circuit.columns(3, ColumnType::Bit);
  // One in even rows and zero in odd ones, starting at row 0. The cells of column 6 are filled by
  // the same rule below.
  circuit.pin(6, PeriodicShape{{TowerB256::one(), TowerB256::zero()}, 2});
  circuit.pin(7, LastRowShape{});
  circuit.add_boundary(8, rows - 1, ConstantTarget{TowerB256::one()});
  const ExprRef x = circuit.cell(flags.at(2));
  // Column 8 holds bits, and for x = 0 or 1 the cube equals x, so the sum is zero. The constraint
  // holds in each row and only raises the degree.
  if (paired) circuit.assert_zero(x * x * x + x);
  for (std::size_t column = 0; column < 6; ++column) {
    // The key includes the row index, so two columns on a bus must agree row by row, not just as
    // sets of values. Dividing the column by 2 puts 0 and 1 on bus0, 2 and 3 on bus1, and 4 and 5
    // on bus2.
    PermutationCheckSpec spec{.sources = {{ColumnKey{column}}, {ConstantKey{9, 9}}, {RowIndexLeBytesKey{2}}}};
    if (column / 2 == 1) spec.selector = 6;
    if (column / 2 == 2) spec.kind = BusKind::Lookup;
    circuit.add_bus("bus" + std::to_string(column / 2), spec);
  }
  Statement statement = statement_of(std::move(circuit));
  TableWitness& cells = statement.witness.main;
  Random random(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < 6; column += 2) {
      // Keeps the upper 32 bits of the word, which fit a B32 column.
      cells.set_tower(column, row, random.word() >> 32);
      cells.set_tower(column + 1, row, cells.tower(column, row));
    }
    cells.set_tower(6, row, 1 - row % 2);
  }
  cells.set_tower(7, 0, 1);
  cells.set_tower(8, rows - 1, 1);
  return statement;
}

// From 512 rows on, a zerocheck starts with the skip round.
TEST(OuterStatement, HoldsForPackedColumnsOfEveryWidth) {
  for (const ColumnType& type : COLUMN_TYPES) {
    SCOPED_TRACE(column_type_bits(type));
    expect_sound(products({&type, 1}, 4));
  }
  for (const std::size_t rows : {2, 512}) expect_sound(products(COLUMN_TYPES, rows));
}

TEST(OuterStatement, HoldsForBitsAndWholeReadsOfOneColumn) {
  for (const std::size_t rows : {4, 512}) expect_sound(words_and_bits(rows));
  // The words fill three units: 8 + 8 + 16 + 16 bits, 32 + 32 + 64, and the last 64 alone. That one is committed whole
  // and needs no packing row; the other seven have one, and the four that are read at the next row have a second.
  EXPECT_EQ(MaskedProof(words_and_bits(4)).statement.tables[0].claim_rows.size(), 7 + 4);
}

TEST(OuterStatement, HoldsForSingleAndPairedUnits) {
  for (const std::size_t rows : {4, 512}) {
    for (const bool paired : {false, true}) expect_sound(buses(rows, paired));
  }
  EXPECT_EQ(MaskedProof(buses(4, true)).statement.tables[0].bus_wires.size(), 2 + 3 + 1 + 1);
}

TEST(OuterStatement, HoldsAcrossTablesAndOrderedBuses) {
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    SCOPED_TRACE(name);
    expect_sound(load_known_answer(name, true).statement());
  }
}

TEST(OuterStatement, AFalseWitnessBreaksTheRowThatGuardsIt) {
  const auto with_flipped_cell = [](Statement statement, std::size_t column, std::size_t row) {
    TableWitness& cells = statement.witness.main;
    // Adding one flips the lowest bit. The statement was passed by value, so each case starts from
    // a correct witness.
    cells.set_tower(column, row, cells.tower(column, row) + TowerB256::one());
    return broken_rows(MaskedProof(std::move(statement)));
  };
  // Column 6 is 4 * 1 + 2, the product column of the second type, so its own constraint fails.
  EXPECT_EQ(with_flipped_cell(products(COLUMN_TYPES, 4), 6, 1), "main");
  // Row 3 is the last of 4, where the boundary demands one. The cubic constraint still holds for
  // the new value zero, so it is the boundary that fails.
  EXPECT_EQ(with_flipped_cell(buses(4, true), 8, 3), "main");
  EXPECT_EQ(with_flipped_cell(buses(4, true), 7, 2), "value");
  // One column from each bus. Row 2 is even and so selected for the second bus, and the partner
  // column keeps the old value.
  for (const std::size_t column : {0, 3, 4}) EXPECT_EQ(with_flipped_cell(buses(4, true), column, 2), "balance");
  // Row 1 has selector zero, so the second bus does not look at column 3 there and the change goes
  // unnoticed.
  EXPECT_EQ(with_flipped_cell(buses(4, true), 3, 1), "");
}

// A prover that lies about a value does so by committing to another pad cell.
TEST(OuterStatement, AFalseValueBreaksEveryRowThatReadsIt) {
  const auto with_false_value = [](const Statement& statement,
                                   const std::function<std::size_t(const TableStatement&)>& position) {
    // The proof is finished before the pad is changed, so its messages stay as they were and just
    // the rows that read the altered cell can fail.
    MaskedProof proof(statement);
    SecretVector<B256> cells(proof.pad->pad.values().begin(), proof.pad->pad.values().end());
    cells[position(proof.statement.tables[0])] += Random(1).b256();
    proof.pad->pad = OneTimePad(std::move(cells));
    return broken_rows(proof);
  };
  EXPECT_EQ(with_false_value(buses(4, true), [](const auto& t) { return t.pad.logup_claims + 1; }), "main balance");
  EXPECT_EQ(with_false_value(buses(4, true), [](const auto& t) { return t.pad.helper_evals; }), "main bus key");
  EXPECT_EQ(with_false_value(buses(4, true), [](const auto& t) { return t.pad.end; }), "batch");
  // This circuit declares no bus and no pin, so the false value shows up in the product, main and
  // packing rows and carries on into the batch and the chain.
  EXPECT_EQ(with_false_value(words_and_bits(4), [](const auto& t) { return t.pad.claimed_values + 3; }),
            "product main packing batch chain");
}

TEST(OuterOpening, ShowsTheTargetAndCanBeCancelled) {
  MaskedProof proof(buses(4, true));
  const OuterRowCommitment aux = commit_aux_rows(*proof.pad, proof.wires, {}, proof.transcript, {}).value();
  // Copied after the commitment and before the opening, so that it can replay the challenges which
  // the prover draws next.
  Transcript verifier = proof.transcript;
  const OuterProof opening = prove_outer_opening(*proof.pad, aux, proof.statement, proof.transcript, {}).value();

  // The values are dropped, but the draw moves the transcript on. Its label, its length and its
  // place before the absorption must match the prover's, or the scales below come out different.
  verifier.challenge_elements("outer_r", proof.pad->shape.pad_rows + aux.coefficients.rows() - 1);
  verifier.absorb_elements("outer_w", opening.outer_w);
  const std::size_t rows = proof.statement.row_count();
  // Few challenges stand for many scales: ceil_log2(rows) elements are expanded to one scale per
  // row.
  const auto scales = row_scales(verifier.challenge_elements("outer_r_lin", ceil_log2(rows)), rows);
  // The entry at message_len - 1 of the opened combination must show the target of the rows under
  // the same scales.
  EXPECT_EQ(from_tower(opening.outer_q[proof.pad->params.message_len - 1]),
            build_linearized_statement(proof.statement, scales).value().target());

  // The flag is already set before the call, so the opening has to return a cancellation as its
  // error.
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(
      is_cancellation(prove_outer_opening(*proof.pad, aux, proof.statement, verifier, CancelFlag(&requested)).error()));
}

TEST(ZeroKnowledge, TwoCallsWithOneSeedDiffer) {
  Statement statement = buses(4, false);
  statement.config = quick_config(true);
  const ProveOutcome first = prove(statement);
  const ProveOutcome second = prove(statement);
  ASSERT_TRUE(first.ok() && second.ok());
  // Both calls get the same statement and configuration, so a difference has to come from fresh
  // randomness inside the prover.
  EXPECT_NE(first.proof, second.proof);
}

}  // namespace
}  // namespace zorvek::test
