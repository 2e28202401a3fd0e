/*
 * Tests the SHA-256 chiplet at rising cost: parameter checks, the constraint system on honest and
 * damaged witnesses, the specialised kernel against the plain expression tree, and whole proofs.
 * The helpers return text, with an empty string for success, so a failing expectation prints its
 * reason. Constraint tests work on a Sha256Table of random blocks. Proof tests start from a
 * Statement and change its public inputs, witness or configuration before they hand it to
 * prove_and_verify. The heavy suites repeat the proofs for more row widths and table heights.
 */
#include "support/chiplets/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "chiplets/sha256/chiplet.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// These 56 bytes take two blocks: with the padding byte and the eight length bytes they come to
// 65, one more than a block holds.
constexpr std::string_view TWO_BLOCKS = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The standalone and the inlined chiplet must both hand this many roots to kernels, 520 at one
// round a row and 7,720 at sixteen. A kernel that stopped matching some of them would change the
// count.
std::size_t root_count(std::size_t rounds_per_row) { return 480 * rounds_per_row + 40; }

// One field element per 32-bit word, in digest order. The words are not packed together, so a
// digest gives eight public inputs.
std::vector<TowerB256> as_public_inputs(const Sha256State& digest) {
  std::vector<TowerB256> words;
  for (const std::uint32_t word : digest) words.push_back(TowerB256::from_integer(word));
  return words;
}

// The block count seeds the generator. Each block gets a random input state of its own, so the
// blocks are independent compressions and not a chained message.
Sha256Table random_table(std::size_t blocks, std::size_t rounds_per_row) {
  Random random(blocks);
  Sha256Table table(blocks, rounds_per_row);
  for (std::size_t i = 0; i < blocks; ++i) table.append(random.next<Sha256State>(), random.next<Sha256Block>());
  return table;
}

// The prefix matters: a statement that fails for some other reason returns other text and does not
// count as a rejection.
bool is_rejected(const Statement& statement) { return prove_and_verify(statement).starts_with("rejected: "); }

TEST(Sha256Chiplet, RefusesBadParameters) {
  const std::string bad_rounds = "Protocol error (sha256_chiplet): rounds_per_row must divide 64 and be at most 16";
  const std::string too_short = "Protocol error (sha256_chiplet): num_blocks must be 1..=num_rows / rows_per_block";
  // The cases fix the order of the checks. With 0 rows and 3 rounds both parameters are bad, and
  // the rounds are reported. At 4 rounds a row a block takes 64 / 4 = 16 rows, so 15 rows hold no
  // block, while 17 hold one and fail later, in the circuit's own check. 32 divides 64 but is
  // above the limit of 16.
  const struct {
    std::size_t num_rows, rounds_per_row;
    std::string error;
  } cases[] = {{64, 0, bad_rounds},  {0, 3, bad_rounds},
               {64, 32, bad_rounds}, {0, 4, too_short},
               {15, 4, too_short},   {17, 4, "Protocol error (circuit): num_rows must be a power of two"}};
  for (const auto& [num_rows, rounds_per_row, error] : cases) {
    const Result<Sha256Chiplet> chiplet = Sha256Chiplet::create(num_rows, rounds_per_row);
    ASSERT_FALSE(chiplet.has_value());
    EXPECT_EQ(chiplet.error().text(), error);
  }
}

// Three blocks leave a block's worth of padding rows.
TEST(Sha256Chiplet, HonestWitnessesSatisfyTheCircuit) {
  for (const std::size_t r : {1, 2, 4, 8, 16}) {
    const Sha256Table table = random_table(3, r);
    // The two counts grow at different rates: at one round a row the witness has 51 columns and
    // the definition 1,319; at sixteen they have 291 and 9,059.
    EXPECT_EQ(table.witness.num_columns(), 35 + 16 * r);
    EXPECT_EQ(table.definition.num_columns, 803 + 516 * r);
    EXPECT_EQ(first_violation(table.definition, table.witness), "") << r;
  }
}

// Row 0 holds the inputs. On a later row every cell follows from them, down to the carry out of bit 31.
TEST(Sha256Chiplet, LeavesNoColumnFree) {
  // One block at two rounds a row fills 32 rows, so row 1 is the block's second row and has a row
  // before it to follow from.
  Sha256Table table = random_table(1, 2);
  for (std::size_t column = 0; column < table.witness.num_columns(); ++column) {
    const TowerB256 honest = table.witness.tower(column, 1);
    const std::size_t top_bit = column_type_bits(table.witness.view(column).type) - 1;
    // Addition in this field is XOR, so adding one unit flips just the top bit of the cell, bit 31
    // in a 32-bit column.
    table.witness.set_tower(column, 1, honest + TowerB256::unit(top_bit));
    EXPECT_NE(first_violation(table.definition, table.witness), "") << column;
    // The honest cell goes back before the next column is tried. Otherwise the earlier fault would
    // still be found, and a free column would go unnoticed.
    table.witness.set_tower(column, 1, honest);
  }
}

TEST(Sha256Kernel, EqualsTheTree) {
  for (const std::size_t r : {1, 2, 4, 8, 16}) {
    const ChipletDef chiplet = sha256_chiplet_definition(r).value();
    // The root count comes first because the comparison below would also succeed if no kernel had
    // matched.
    EXPECT_EQ(roots_in_kernels(chiplet, 64), root_count(r)) << r;
    EXPECT_EQ(evaluate_difference(chiplet, 64), "") << r;
  }
}

// Two pairs, whose next rows wrap round; one full block of pairs; and two.
TEST(Sha256Kernel, TransformsTheFirstRoundAlone) {
  // The cases are 2, 64 and 128 pairs of rows, so a block of pairs here is 64.
  const struct {
    std::size_t rounds_per_row, num_rows;
  } cases[] = {{16, 4}, {2, 128}, {1, 256}};
  for (const auto& [rounds_per_row, num_rows] : cases) {
    const ChipletDef chiplet = sha256_chiplet_definition(rounds_per_row).value();
    EXPECT_EQ(transform_difference(chiplet, num_rows, 0), "") << num_rows;
    // The kernel must decline round 1. If it matched there, it would be used for a round whose
    // transform is not compared here.
    EXPECT_FALSE(kernel_matches(chiplet, num_rows, 1)) << num_rows;
  }
}

TEST(Sha256Kernel, ServesAnInlinedChiplet) {
  const Sha256Table table = random_table(1, 1);
  const Statement statement = inline_statement(table.definition, table.witness);
  // Inlining moves the constraints into the main program, and the kernel must still find as many
  // roots there as in the chiplet alone.
  EXPECT_EQ(roots_in_kernels(statement.program.main, 64), root_count(1));
  EXPECT_EQ(kernel_proof_difference(statement), "");
  EXPECT_EQ(prove_and_verify(statement), "");
}

TEST(Sha256Proofs, ProveADigestAndNoOther) {
  Statement statement = sha256_statement(sha256_blocks("abc"), 1);
  // The expected digest is written out as literals, so it does not depend on the code under test.
  statement.program.public_inputs = as_public_inputs(
      {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223, 0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad});
  EXPECT_EQ(prove_and_verify(statement), "");

  // Adding one flips the lowest bit of the last word, 0xf20015ad to 0xf20015ac. The witness still
  // belongs to the right digest, so the proof must fail on the public input.
  statement.program.public_inputs[7] += TowerB256::one();
  EXPECT_TRUE(is_rejected(statement));
}

// Both tables satisfy their own constraints; only the bus can tell.
TEST(Sha256Proofs, RejectTheRoundsOfAnotherMessage) {
  Statement statement = sha256_statement(sha256_blocks("abc"), 1);
  // "abc" and "abd" have the same length and fill one block each. The swapped tables therefore
  // have the expected shape, and the rejection cannot come from a wrong height.
  statement.witness.chiplets = sha256_statement(sha256_blocks("abd"), 1).witness.chiplets;
  EXPECT_TRUE(is_rejected(statement));
}

TEST(HeavySha256Proofs, ProveTheStandardDigestsAtEveryWidth) {
  // The empty message is a single block of padding, and the other message needs a second block.
  const struct {
    std::string_view message;
    Sha256State digest;
  } cases[] = {
      {"", {0xe3b0c442, 0x98fc1c14, 0x9afbf4c8, 0x996fb924, 0x27ae41e4, 0x649b934c, 0xa495991b, 0x7852b855}},
      {TWO_BLOCKS, {0x248d6a61, 0xd20638b8, 0xe5c02693, 0x0c3e6039, 0xa33ce459, 0x64ff2167, 0xf6ecedd4, 0x19db06c1}},
  };
  for (const std::size_t r : {1, 2, 4, 8, 16}) {
    for (const auto& [message, digest] : cases) {
      Statement statement = sha256_statement(sha256_blocks(message), r);
      statement.program.public_inputs = as_public_inputs(digest);
      // The flag differs between the two messages, so both of its settings are proved at each
      // width.
      statement.config = config_100_bits(message == TWO_BLOCKS);
      EXPECT_EQ(prove_and_verify(statement), "") << r << " rounds a row, \"" << message << '"';
    }
  }
}

// 4 and 256 rows start with the transform; 512 and 4,096 with a skip.
TEST(HeavySha256Proofs, AreTheSameBytesWithoutTheKernel) {
  // A block takes 64 / rounds_per_row rows and the height is rounded up to a power of two: 1 × 4 =
  // 4, 7 × 32 = 224 to 256, 5 × 64 = 320 to 512, and 250 × 16 = 4,000 to 4,096.
  const struct {
    std::size_t blocks, rounds_per_row;
  } cases[] = {{1, 16}, {7, 2}, {5, 1}, {250, 4}};
  for (const auto& [blocks, rounds_per_row] : cases) {
    const Statement statement = sha256_statement(random_sha256_blocks(blocks), rounds_per_row);
    EXPECT_EQ(kernel_proof_difference(statement), "") << blocks;
    // Equal bytes alone could be two equally bad proofs, so the proof is verified as well.
    EXPECT_EQ(prove_and_verify(statement), "") << blocks;
  }
}

}  // namespace
}  // namespace zorvek::test
