/*
 * Both functions end by throwing CheckFailure, fail_unreachable through fail_check, so neither
 * returns to its caller.
 */
#include "base/check.h"

#include <string>

namespace zorvek {

void fail_check(std::string_view message) { throw CheckFailure(std::string(message)); }

void fail_unreachable(std::string_view code) {
  fail_check("internal error: entered unreachable code: " + std::string(code));
}

}  // namespace zorvek
