/*
 * Builds the C records that carry a failure to the host and takes them back, with a static record
 * in reserve so that reporting a failure neither throws nor comes back empty.
 */
#include "interface/call_error.h"

#include <algorithm>
#include <memory>
#include <new>

namespace zorvek {
namespace {

// The host only reads a record, and release_error leaves this one alone.
constinit FfiError out_of_memory_record{ZORVEK_STATUS_PANIC, const_cast<char*>(OUT_OF_MEMORY_MESSAGE.data()),
                                        OUT_OF_MEMORY_MESSAGE.size() + 1};

FfiError* new_record(std::uint32_t status, std::string_view message) noexcept {
  std::unique_ptr<char[]> text(new (std::nothrow) char[message.size() + 1]);
  std::unique_ptr<FfiError> record(new (std::nothrow) FfiError);
  // If only one allocation failed, its partner is freed by its unique_ptr.
  if (!text || !record) return &out_of_memory_record;
  *std::ranges::replace_copy(message, text.get(), '\0', '?').out = '\0';
  *record = {status, text.release(), message.size() + 1};
  return record.release();
}

}  // namespace

std::uint32_t report_error(FfiError** out_error, std::uint32_t status, std::string_view message) noexcept {
  if (out_error == nullptr) return status;
  *out_error = new_record(status, message);
  // Read back from the record, because the permanent one carries its own status instead of the one
  // passed in.
  return (*out_error)->code;
}

void release_error(FfiError* error) noexcept {
  if (error == nullptr || error == &out_of_memory_record) return;
  // The text came from new[] and the record from new, so each needs its own form of delete.
  delete[] error->message;
  delete error;
}

}  // namespace zorvek
