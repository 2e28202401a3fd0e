// A failed check ends the verification at once.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace zorvek::test::verifier {

struct Rejected {
  std::string check;
};

inline void require(bool condition, std::string_view check) {
  if (!condition) throw Rejected{std::string(check)};
}

template <typename T>
T value_of(Result<T> result) {
  if (!result) throw Rejected{"statement: " + result.error().text()};
  return *std::move(result);
}

}  // namespace zorvek::test::verifier
