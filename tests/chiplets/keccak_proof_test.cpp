// Whole proofs with the Keccak chiplet.
#include <gtest/gtest.h>

#include "base/text.h"
#include "chiplets/keccak/definition.h"
#include "chiplets/keccak/layout.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/chiplets/keccak.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// The same virtual columns, but the state's bits come from 200 bytes that stand before the chiplet's own columns.
void store_state_in_bytes(ChipletDef& chiplet, TableWitness& witness) {
  constexpr std::size_t BYTES = KECCAK_STATE_BITS / 8;
  TableWitness repacked(std::vector(BYTES, ColumnType::B8), witness.num_rows());
  for (std::size_t row = 0; row < witness.num_rows(); ++row) {
    for (std::size_t i = 0; i < BYTES; ++i) {
      repacked.set_tower(i, row, (witness.tower(i / 8, row).words[0] >> (8 * (i % 8))) & 0xFF);
    }
  }
  const auto append = [&](std::size_t column) {
    repacked.add_column(witness.view(column).type, witness.bytes(column));
  };
  append(KeccakWitnessColumns::ROUND_WORD);
  for (std::size_t lane = 0; lane < KECCAK_LANES; ++lane) append(lane);
  append(KeccakWitnessColumns::ROUND_ACTIVE);
  append(KeccakWitnessColumns::BLOCK_IO);
  witness = std::move(repacked);

  VirtualExpanderBuilder expander;
  expander.expand_bits(BYTES, ColumnType::B8);
  expander.expand_bits(1, ColumnType::B32);
  expander.pass_through(KECCAK_LANES, ColumnType::B64);
  expander.control_bits(2);
  chiplet.virtual_expander = expander.build().value();
  chiplet.column_layout.clear();
  for (std::size_t i = 0; i < witness.num_columns(); ++i) chiplet.column_layout.push_back(witness.view(i).type);
}

// Each height takes another road: the transforms, the generic skip, and the kernel's own skip evaluator.
TEST(HeavyKeccak, KernelsLeaveTheProofAsItIs) {
  for (const std::size_t num_rows : {32, 256, 512, 4096}) {
    Statement statement = keccak_permutations_statement(num_rows / 32, num_rows);
    statement.config = quick_config(num_rows != 512);
    EXPECT_EQ(kernel_proof_difference(statement), "") << num_rows << " rows";
    EXPECT_EQ(prove_and_verify(statement), "") << num_rows << " rows";
  }
}

// A table of degree above 3 has no skip up to 2,048 rows.
TEST(HeavyKeccak, InlinedKernelsLeaveTheProofAsItIs) {
  for (const auto& [num_rows, degree] : {std::pair<std::size_t, std::size_t>{512, 5}, {4096, 2}}) {
    const std::size_t blocks = num_rows / KECCAK_BLOCK_ROWS;
    const Statement statement = inline_statement(keccak_chiplet_definition(num_rows, blocks).value(),
                                                 keccak_witness(random_keccak_states(blocks)), degree);
    EXPECT_EQ(kernel_proof_difference(statement), "") << num_rows << " rows";
    EXPECT_EQ(prove_and_verify(statement), "") << num_rows << " rows";
  }
}

TEST(HeavyKeccak, AStateStoredInBytesGivesTheSameProofWithTheKernel) {
  for (const std::size_t num_rows : {32, 4096}) {
    Statement statement = keccak_permutations_statement(1, num_rows);
    store_state_in_bytes(statement.program.chiplet_defs[0], statement.witness.chiplets[0]);
    EXPECT_EQ(roots_in_kernels(statement.program.chiplet_defs[0], 32), KECCAK_STATE_BITS);
    EXPECT_EQ(kernel_proof_difference(statement), "") << num_rows << " rows";
  }
}

std::string digest_of(const Statement& statement) {
  Digest digest;
  for (std::size_t i = 0; i < 4; ++i) store_unaligned(&digest[8 * i], statement.program.public_inputs.at(i).words[0]);
  return to_hex(digest);
}

TEST(HeavyKeccak, ProvesSha3Digests) {
  const std::pair<std::vector<std::uint8_t>, std::string_view> vectors[] = {
      {{}, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
      {{'a', 'b', 'c'}, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
      {std::vector<std::uint8_t>(200, 0xA3), "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"},
  };
  for (const auto& [message, digest] : vectors) {
    Statement statement = sha3_256_statement(message);
    statement.config = config_100_bits(!message.empty());
    EXPECT_EQ(digest_of(statement), digest);
    EXPECT_EQ(prove_and_verify(statement), "") << digest;
  }
}

// The forger changes the digest, then the main table to suit it, then the chiplet's last row too. So it is caught by a
// boundary, by the bus, and by the last round.
TEST(Keccak, RejectsAForgedDigest) {
  Statement statement = sha3_256_statement(std::vector<std::uint8_t>{'a', 'b', 'c'});
  ASSERT_EQ(prove_and_verify(statement), "");
  TowerB256& word = statement.program.public_inputs[2];
  word.words[0] ^= 1;
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected: "));
  statement.witness.main.set_tower(2, 1, word);
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected: "));
  statement.witness.chiplets[0].set_tower(2, KECCAK_ROUNDS, word);
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected: "));
}

}  // namespace
}  // namespace zorvek::test
