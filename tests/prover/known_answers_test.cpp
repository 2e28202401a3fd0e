/*
 * Proves the bundle of each name in KNOWN_ANSWER_NAMES again and compares the result with the
 * proof loaded beside it, once per zero-knowledge mode. The masked runs go through
 * prove_with_seed, since fresh randomness would change the proof each time. An empty
 * proof_difference means that no field differs.
 */
#include "support/known_answers.h"

#include <gtest/gtest.h>

namespace zorvek::test {
namespace {

TEST(KnownAnswers, ProofsWithoutZeroKnowledgeMatchFieldForField) {
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    SCOPED_TRACE(name);
    const KnownAnswer answer = load_known_answer(name, false);
    const ProveOutcome outcome = prove(answer.bundle, answer.witness, KNOWN_ANSWER_LABEL);
    ASSERT_EQ(outcome.message, "");
    EXPECT_EQ(proof_difference(outcome.proof, answer.proof), "");
  }
}

TEST(KnownAnswers, ZeroKnowledgeProofsMatchFieldForField) {
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    SCOPED_TRACE(name);
    const KnownAnswer answer = load_known_answer(name, true);
    const ProveOutcome outcome = prove_with_seed(answer.bundle, answer.witness, KNOWN_ANSWER_LABEL);
    ASSERT_EQ(outcome.message, "");
    EXPECT_EQ(proof_difference(outcome.proof, answer.proof), "");
  }
}

}  // namespace
}  // namespace zorvek::test
