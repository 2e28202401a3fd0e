// A program of its own, because it uses up the transcript labels of its process.
#include <gtest/gtest.h>

#include <string>

#include "support/known_answers.h"

namespace zorvek::test {
namespace {

TEST(TranscriptLabels, AProcessMayUse1024) {
  const KnownAnswer answer = load_known_answer("fibonacci", false);
  StatementWitness too_short;
  too_short.main.add_column(std::vector<B8>(1));

  // A refused bundle costs no label; a refused witness does.
  EXPECT_EQ(prove({}, too_short, "unused").status, ZORVEK_STATUS_INVALID_BUNDLE);
  std::vector<std::string> labels{"", std::string(1, '\0'), std::string(KNOWN_ANSWER_LABEL)};
  while (labels.size() < 1024) labels.push_back(std::to_string(labels.size()));
  for (const std::string& label : labels) {
    ASSERT_EQ(prove(answer.bundle, too_short, label).status, ZORVEK_STATUS_ROW_COUNT_MISMATCH);
  }

  const ProveOutcome refused = prove(answer.bundle, too_short, "unused");
  EXPECT_EQ(refused.status, ZORVEK_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(refused.message, "transcript label cache exhausted (1024 distinct labels)");
  EXPECT_EQ(proof_difference(prove(answer.bundle, answer.witness, KNOWN_ANSWER_LABEL).proof, answer.proof), "");
}

}  // namespace
}  // namespace zorvek::test
