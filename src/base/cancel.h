// Cancellation. The host sets one byte from any thread; long stages poll it between units of work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace zorvek {

// A cancelled call ends with the protocol error that has this text as both component and message.
inline constexpr std::string_view CANCELLED_MARKER = "cancel#6b1f0c9e52d7483aa4e38f70c1d95b26";

// A view of the host's flag. Without one, the call cannot be cancelled.
class CancelFlag {
 public:
  CancelFlag() = default;
  explicit CancelFlag(const std::atomic<std::uint8_t>* byte) : byte_(byte) {}

  bool requested() const { return byte_ != nullptr && byte_->load(std::memory_order_relaxed) != 0; }

  Result<void> poll() const {
    if (requested()) return protocol_error(CANCELLED_MARKER, CANCELLED_MARKER);
    return {};
  }

  // For a loop whose steps are too short to poll each: polls at every 4,096th step.
  Result<void> poll_at(std::size_t step) const { return step % 4096 == 0 ? poll() : Result<void>{}; }

 private:
  const std::atomic<std::uint8_t>* byte_ = nullptr;
};

inline bool is_cancellation(const ProverError& error) {
  const auto* protocol = error.as<ProverError::Protocol>();
  return protocol != nullptr && protocol->component == CANCELLED_MARKER && protocol->message == CANCELLED_MARKER;
}

}  // namespace zorvek
