#include "support/verifier.h"

namespace zorvek::test {

std::string rejection(std::span<const std::uint8_t>, std::string_view, std::span<const std::uint8_t>) {
  return "the verifier has no checks yet";
}

std::string prove_and_verify(const Statement& statement) {
  const std::vector<std::uint8_t> bundle = statement.bundle();
  const ProveOutcome outcome = prove(bundle, statement.witness);
  if (!outcome.ok()) return "failed: " + outcome.message;
  const std::string check = rejection(bundle, TEST_LABEL, outcome.proof);
  return check.empty() ? check : "rejected: " + check;
}

}  // namespace zorvek::test
