#include "platform/hash_writer.h"

#include <algorithm>

namespace zorvek {

// Feeds whole buffers only, so that every run starts at a chunk boundary and is hashed in vector lanes.
void HashWriter::write_and_flush(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(CAPACITY - used_, bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), taken);
    used_ += taken;
    bytes = bytes.subspan(taken);
    if (used_ == CAPACITY) {
      hasher_.update(buffer_);
      used_ = 0;
    }
  }
}

Digest HashWriter::finalize() {
  hasher_.update({buffer_.data(), used_});
  used_ = 0;
  return hasher_.finalize();
}

}  // namespace zorvek
