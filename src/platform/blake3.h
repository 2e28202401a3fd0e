// BLAKE3 in its plain (unkeyed) mode with 32 bytes of output: incremental, one-shot, and many messages at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bits.h"

namespace zorvek {

// An incremental hasher. A copy goes on independently. It buffers its input, so it wipes itself when destroyed.
class Blake3 {
 public:
  Blake3();
  Blake3(const Blake3&) = default;
  Blake3& operator=(const Blake3&) = default;
  ~Blake3();

  Blake3& update(std::span<const std::uint8_t> bytes);
  Blake3& update(std::string_view text) {
    return update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

  // The digest of everything fed so far. The hasher stays open.
  Digest finalize() const;

 private:
  using ChainingValue = std::array<std::uint32_t, 8>;

  void absorb_eight_chunks(const std::uint8_t* bytes);
  void compress_buffered_block();
  void push_chunk(const ChainingValue& chunk);
  void merge_subtrees();

  ChainingValue chunk_value_;               // after the compressed blocks of the open chunk
  std::array<std::uint32_t, 16> block_{};   // its latest block, zero-filled, compressed only when more input follows
  std::size_t block_len_ = 0;               // bytes in `block_`
  std::size_t blocks_done_ = 0;             // compressed blocks of the open chunk
  std::uint64_t chunks_done_ = 0;           // chunks before the open one
  std::array<ChainingValue, 55> subtrees_;  // their subtrees, left to right: enough for 2^64 bytes
  std::size_t subtree_count_ = 0;
};

Digest blake3(std::span<const std::uint8_t> bytes);

inline constexpr std::size_t HASH_BATCH_LANES = 8;

// digests[i] = BLAKE3 of bytes [i * msg_len, (i + 1) * msg_len) of `messages`. Messages of any length are hashed eight
// at a time, one to a vector lane, which is several times as fast as hashing them one by one.
void hash_batch(std::span<const std::uint8_t> messages, std::size_t msg_len, std::span<Digest> digests);

}  // namespace zorvek
