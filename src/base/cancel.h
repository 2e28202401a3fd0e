// Cancellation. The host sets one byte from any thread; long stages poll it between units of work.
#pragma once

#include <algorithm>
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

// Grows `cells` to `count` value-initialised cells a piece at a time, polling the flag before each piece: the fresh
// pages of millions of cells take longer than a poll may wait.
template <class Vector>
Result<void> resize_polling(Vector& cells, std::size_t count, CancelFlag cancel) {
  constexpr std::size_t PIECE_BYTES = std::size_t{8} << 20;
  const std::size_t piece = std::max<std::size_t>(PIECE_BYTES / sizeof(typename Vector::value_type), 1);
  cells.reserve(count);
  while (cells.size() < count) {
    ZORVEK_TRY(cancel.poll());
    cells.resize(std::min(count, cells.size() + piece));
  }
  return {};
}

inline bool is_cancellation(const ProverError& error) {
  const auto* protocol = error.as<ProverError::Protocol>();
  return protocol != nullptr && protocol->component == CANCELLED_MARKER && protocol->message == CANCELLED_MARKER;
}

}  // namespace zorvek
