// A proof depends on its statement, witness and seed alone: not on the number of workers, nor on the processor.
#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/blake3.h"
#include "platform/worker_pool.h"
#include "proofs/small_programs.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

std::string proof_digest(const Statement& statement, std::size_t workers) {
  WorkerPool pool(workers);
  const std::vector<std::uint8_t> bundle = statement.bundle();
  const ProveOutcome outcome = prove_with_seed(bundle, statement.witness, TEST_LABEL, {}, &pool);
  EXPECT_EQ(rejection(bundle, TEST_LABEL, outcome.proof), "") << outcome.message;
  return to_hex(blake3(outcome.proof)).substr(0, 32);
}

// These digests were taken on x86-64, of proofs that the verifier accepted. All take the skip.
TEST(ProofBytes, AreTheSameOnEveryProcessor) {
  EXPECT_EQ(proof_digest(every_column_type(9), 1), "02b0a7b88efb8eb44b41fea5abd4dc61");
  EXPECT_EQ(proof_digest(every_expander_entry(9), 2), "25ac141b5c1ffdcc1964cf5b327b48f4");
  EXPECT_EQ(proof_digest(of_degree(3, 12, ColumnType::Bit), 3), "c2937597200b275c30b18d3cf43ca75c");
  EXPECT_EQ(proof_digest(JoinedTables(9, 10, 3).statement(), 4), "18620a48f1e3f7fd84132de298fc9ae7");
}

// Tall enough for the loops to be split.
TEST(HeavyProofBytes, AreTheSameOnOneWorkerAndMany) {
  for (Statement statement : {every_column_type(14), every_expander_entry(11), JoinedTables(11, 14, 3).statement()}) {
    for (const bool zero_knowledge : {false, true}) {
      statement.config.zero_knowledge = zero_knowledge;
      EXPECT_EQ(proof_digest(statement, 1), proof_digest(statement, 5));
    }
  }
}

}  // namespace
}  // namespace zorvek::test
