// Any bytes describe a valid program with a satisfying witness. Its proof must be made, and accepted.
#include <cstdio>
#include <cstdlib>

#include "support/random_program.h"
#include "support/verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t MAX_VARS = 10;
  const std::string fault = zorvek::test::prove_and_verify(zorvek::test::random_statement({data, size}, MAX_VARS));
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::abort();
}
