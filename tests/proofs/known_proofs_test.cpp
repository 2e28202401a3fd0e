// The verifier against proofs that another prover made.
#include <gtest/gtest.h>

#include "support/known_answers.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

TEST(KnownProofs, AreAcceptedUnderTheirLabelOnly) {
  for (const std::string_view name : KNOWN_PROOFS) {
    const auto bundle = read_vector_file(name, ".bundle"), proof = read_vector_file(name, ".proof");
    EXPECT_EQ(rejection(bundle, KNOWN_ANSWER_LABEL, proof), "") << name;
    EXPECT_NE(rejection(bundle, "another", proof), "") << name;
  }
}

}  // namespace
}  // namespace zorvek::test
