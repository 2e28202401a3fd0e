// The failure of a call as the host sees it: a status of zorvek.h with a message, and the C record that carries both.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "zorvek.h"

namespace zorvek {

struct CallError {
  std::uint32_t status;
  std::string message;
};

template <class T>
using CallResult = std::expected<T, CallError>;

inline std::unexpected<CallError> refuse(std::uint32_t status, std::string message) {
  return std::unexpected(CallError{status, std::move(message)});
}

inline constexpr std::string_view OUT_OF_MEMORY_MESSAGE = "out of memory";

// Hands the host a record through out_error, unless that is null, and returns the record's status. NUL bytes of the
// message become "?". When the record cannot be allocated, a permanent one reports that instead, with status 7.
std::uint32_t report_error(FfiError** out_error, std::uint32_t status, std::string_view message) noexcept;

// Releases what report_error handed out, or null.
void release_error(FfiError* error) noexcept;

}  // namespace zorvek
