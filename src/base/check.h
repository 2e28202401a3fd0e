// Checks of conditions that only a bug can break. They stay on in release builds and throw, so that the call ends with
// status 7 and the host's process lives. Bad input is never a check: it is a value, see error.h.
#pragma once

#include <stdexcept>
#include <string_view>

namespace zorvek {

class CheckFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn, gnu::cold]] void fail_check(std::string_view message);

// Fails with "internal error: entered unreachable code: " and the four-character code of the place.
[[noreturn, gnu::cold]] void fail_unreachable(std::string_view code);

}  // namespace zorvek

#define ZORVEK_CHECK(condition, message) \
  do {                                   \
    if (!(condition)) [[unlikely]] {     \
      ::zorvek::fail_check(message);     \
    }                                    \
  } while (false)
