/*
 * Tests the filling of buffers with system randomness, first with the real source and then with a
 * scripted reader. The script is a queue of results and error numbers, and each read takes one
 * from the front, so a test decides how every read ends.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <set>

namespace zorvek {
namespace {

TEST(OsRandom, FillsEveryWordAfreshEachTime) {
  // Zero counts as seen, so a word left unwritten fails just like a repeated one.
  std::set<std::uint64_t> seen = {0};
  for (int call = 0; call < 4; ++call) {
    std::array<std::uint64_t, 4> words{};
    ASSERT_TRUE(fill_os_random({reinterpret_cast<std::uint8_t*>(words.data()), sizeof(words)}));
    for (const std::uint64_t word : words) EXPECT_TRUE(seen.insert(word).second);
  }
}

struct Reply {
  ssize_t result;
  int error = 0;
};
std::deque<Reply> script;

// A reply of n delivers n bytes of value n.
ssize_t scripted_reader(void* out, std::size_t size) {
  // Throws if more reads are made than were scripted.
  const auto [result, error] = script.at(0);
  script.pop_front();
  if (result > 0) std::memset(out, static_cast<int>(result), std::min<std::size_t>(result, size));
  errno = error;
  return result;
}

TEST(OsRandom, GoesOnAfterShortReadsAndInterruptions) {
  // The first delivery fills one byte and the second the other three, which shows that filling
  // resumes where it stopped.
  script = {{-1, EINTR}, {1}, {-1, EINTR}, {3}};
  std::array<std::uint8_t, 4> bytes{};
  ASSERT_TRUE(fill_random_from(scripted_reader, bytes));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{1, 3, 3, 3}));
}

TEST(OsRandom, DescribesEachFailure) {
  // One byte has already arrived when the reply comes, so three are wanted. A reply of 4 claims
  // more than was asked for, and 0 makes no progress.
  const std::pair<Reply, const char*> cases[] = {
      {{-1, EIO}, "OS Error: 5"},
      {{-1, 0}, "errno: did not return a positive value"},
      {{0}, "unexpected situation"},
      {{4}, "unexpected situation"},
  };
  for (const auto& [reply, description] : cases) {
    script = {{1}, reply};
    std::array<std::uint8_t, 4> bytes{};
    const RandomResult result = fill_random_from(scripted_reader, bytes);
    ASSERT_FALSE(result) << description;
    EXPECT_EQ(result.error(), description);
  }
}

}  // namespace
}  // namespace zorvek
