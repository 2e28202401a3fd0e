// Whole proofs with the Keccak chiplet.
#include <gtest/gtest.h>

#include "base/text.h"
#include "chiplets/keccak/chiplet.h"
#include "chiplets/keccak/layout.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/chiplets/keccak.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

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
