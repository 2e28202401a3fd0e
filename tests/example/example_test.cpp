/*
 * Runs the example program through the shell, then reads back the bundle and the proof it wrote
 * and checks the decoded config and that the verifier reports no rejection.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "interface/bundle/decode.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

std::vector<std::uint8_t> take_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  // On POSIX systems the open stream can still read the file after its name is gone, so no output
  // is left behind for a later run.
  std::remove(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Example, WritesAZeroKnowledgeProofThatVerifies) {
  ASSERT_EQ(std::system(fill("'{}' example.bundle example.proof", ZORVEK_EXAMPLE).c_str()), 0);
  const std::vector<std::uint8_t> bundle = take_file("example.bundle");
  EXPECT_EQ(decode_bundle(bundle).value().config, config_100_bits(true));
  EXPECT_EQ(rejection(bundle, "zorvek-example", take_file("example.proof")), "");
}

}  // namespace
}  // namespace zorvek::test
