// BLAKE3 of a serialisation made of many small writes, gathered so that the hasher sees long runs. Not for secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/buffer.h"
#include "platform/blake3.h"

namespace zorvek {

class HashWriter {
 public:
  // The bytes as they are, without a length.
  void write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > CAPACITY - used_) {
      write_and_flush(bytes);
    } else if (!bytes.empty()) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    }
  }
  void write(std::string_view text) { write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }

  // Integers are little-endian.
  void write_u8(std::uint8_t value) { write_object(value); }
  void write_u64(std::uint64_t value) { write_object(value); }

  // The length as a u64, then the bytes.
  void write_string(std::string_view text) {
    write_u64(text.size());
    write(text);
  }

  // The bytes in memory of a value without padding, such as a field element.
  template <class T>
  void write_object(const T& value) {
    write({reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)});
  }

  // The digest of everything written so far.
  Digest finalize();

 private:
  static constexpr std::size_t CAPACITY = 65536;

  void write_and_flush(std::span<const std::uint8_t> bytes);

  Blake3 hasher_;
  Buffer<std::uint8_t> buffer_ = Buffer<std::uint8_t>(CAPACITY);
  std::size_t used_ = 0;
};

}  // namespace zorvek
