// True statements give proofs that the verifier accepts, with and without zero knowledge.
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "proof_generated.h"
#include "proofs/small_programs.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

using enum ColumnType;

// The statement is made inside the test. GoogleTest evaluates the lists of cases when it registers
// tests, so ready statements would all be built even for a filtered run.
struct Case {
  std::string name;
  std::function<Statement()> make;
};

// The statement is a copy, so switching zero knowledge on does not reach the caller's. An empty
// string from prove_and_verify means acceptance.
void expect_accepted(Statement statement) {
  for (const bool zero_knowledge : {false, true}) {
    statement.config.zero_knowledge = zero_knowledge;
    EXPECT_EQ(prove_and_verify(statement), "") << "zero knowledge " << zero_knowledge;
  }
}

class SmallPrograms : public testing::TestWithParam<Case> {};

TEST_P(SmallPrograms, AreAccepted) { expect_accepted(GetParam().make()); }

// GoogleTest puts this into the test's name, so within one list names must be unique and made of
// letters, digits and underscores.
std::string name_of(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// The skip begins at 2^9 rows, and at 2^12 from degree 4 on.
std::vector<Case> light_cases() {
  // The first argument of every_shape must be at least 4: its last segment covers rows 13 to 15,
  // which just fits 2^4 rows.
  return {
      {"OneRow", [] { return every_column_type(0); }},
      {"TwoRows", [] { return every_column_type(1, true); }},
      {"ColumnTypesBelowTheSkip", [] { return every_column_type(8); }},
      {"ColumnTypesWithTheSkip", [] { return every_column_type(9); }},
      {"BitsWithTheSkip", [] { return of_degree(3, 9, Bit); }},
      {"NoConstraint", [] { return without_constraints(3, 1, B128); }},
      {"NoConstraintWithTheSkip", [] { return without_constraints(9, 1, B8); }},
      {"Degree1", [] { return of_degree(1, 3, B128); }},
      {"Degree14", [] { return of_degree(14, 2, B8); }},
      {"Nodes", every_node},
      {"ShapesFromFirstRow", [] { return every_shape(4, FixedShapeKind::FirstRow); }},
      {"ShapesFromLastRow", [] { return every_shape(5, FixedShapeKind::LastRow); }},
      {"ShapesFromCustomWithTheSkip", [] { return every_shape(9, FixedShapeKind::Custom); }},
      {"ExpanderEntries", [] { return every_expander_entry(4); }},
      {"NarrowColumns", many_narrow_columns},
      {"ConstantKeys", constant_keys},
      {"BusesWithAShorterChiplet", [] { return JoinedTables(2, 5, 2).statement(); }},
      {"PairedBusesWithATallerChiplet", [] { return JoinedTables(9, 3, 3).statement(); }},
  };
}

// The degree names may repeat those of the light list, since the prefix given at instantiation
// keeps the full names apart.
std::vector<Case> heavy_cases() {
  std::vector<Case> cases{
      {"ColumnTypesWithTheWidestSkip", [] { return every_column_type(14); }},
      {"BitsWithTheWidestSkip", [] { return of_degree(3, 13, Bit); }},
      {"BitsOutgrowingNarrowLanes", [] { return of_degree(4, 12, Bit); }},
      {"ExpanderEntriesWithTheSkip", [] { return every_expander_entry(10); }},
      {"BusesWithTheSkip", [] { return JoinedTables(10, 12, 2).statement(); }},
      {"PairedBusesWithTheSkip", [] { return JoinedTables(12, 9, 3).statement(); }},
      {"LongChain", [] { return long_chain(300'000); }},
  };
  // 2^5 rows stay below the skip at every degree, and 2^12 rows reach it at every degree. The
  // lambdas capture the degree by value, because they run long after the loop has ended.
  for (std::size_t degree = 1; degree <= 14; ++degree) {
    cases.push_back({fill("Degree{}", degree), [=] { return of_degree(degree, 5, B64); }});
    cases.push_back({fill("Degree{}WithTheSkip", degree), [=] { return of_degree(degree, 12, B32); }});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Light, SmallPrograms, testing::ValuesIn(light_cases()), name_of);
INSTANTIATE_TEST_SUITE_P(Heavy, SmallPrograms, testing::ValuesIn(heavy_cases()), name_of);

TEST(HeavyConfigurations, AreAccepted) {
  for (const auto config : {config_100_bits, config_128_bits, johnson_config}) {
    // Both statements come with the quick configuration, which is replaced whole here. The false
    // passed to config does not last, as expect_accepted sets that field for each of its two runs.
    for (Statement statement : {every_column_type(0), JoinedTables(6, 11, 3).statement()}) {
      statement.config = config(false);
      expect_accepted(statement);
    }
  }
}

TEST(SplitPool, IsAccepted) {
  // 17 columns of 2^7 rows make 2,176 cells of B128. The last expectation guards this size: if the
  // pool stopped splitting, the proof would still be accepted but the test would no longer cover a
  // split.
  Statement statement = without_constraints(7, 17, B128);
  for (const bool zero_knowledge : {false, true}) {
    statement.config.zero_knowledge = zero_knowledge;
    const ProveOutcome outcome = prove(statement);
    // This has to stop the test on failure, because the next line reads the proof's bytes as a
    // FlatBuffer without verifying them.
    ASSERT_EQ(rejection(statement.bundle(), TEST_LABEL, outcome.proof), "");
    EXPECT_GT(wire::GetProof(outcome.proof.data())->opening()->eval_masters()->size(), 1U);
  }
}

// Sources are told apart by their addresses, so the bits of these two columns meet in one group.
TEST(OneBufferPassedTwice, IsAccepted) {
  // One height on each side of the point where the skip begins.
  for (const std::size_t num_vars : {4, 9}) {
    SmallTable table("twins", num_vars);
    const Cells words = table.noise(B64);
    const std::size_t first = table.bits(B64, words), second = table.bits(B64, words);
    // In characteristic 2 a sum of two cells is zero exactly when they are equal, so this states
    // that the two words agree bit by bit.
    for (std::size_t bit = 0; bit < 64; ++bit) table.assert_zero(table.cell(first + bit) + table.cell(second + bit));
    table.define_product(first + 5, second + 5);
    const Statement statement = table.alone();
    const std::vector<std::uint8_t> bundle = statement.bundle();
    std::vector<WitnessColumn> columns = statement.witness.main.records();
    // Both records now point at the first buffer. The witness stays true only because both columns
    // were filled from the same words.
    columns[1] = columns[0];

    const std::array<std::uint8_t, ZORVEK_SEED_BYTES> seed{};
    const std::uint8_t label = 'x';
    std::uint8_t* proof = nullptr;
    std::size_t size = 0;
    FfiError* error = nullptr;
    // The C interface is called directly so that the altered records reach the prover. The
    // assertion ends the test on failure, so the proof pointer is read only after success.
    ASSERT_EQ(zorvek_prove(bundle.data(), bundle.size(), columns.data(), columns.size(), nullptr, 0, &label, 1,
                           seed.data(), nullptr, &proof, &size, &error),
              std::uint32_t{ZORVEK_STATUS_OK});
    // This check does not end the test, so the proof is still given back to the library that
    // allocated it.
    EXPECT_EQ(rejection(bundle, "x", {proof, size}), "");
    zorvek_free_proof(proof, size);
  }
}

}  // namespace
}  // namespace zorvek::test
