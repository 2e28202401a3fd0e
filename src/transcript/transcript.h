// The Fiat-Shamir transcript: one running BLAKE3 hash. With pad(x) = x followed by zeros up to a multiple of 8 bytes,
// and integers as little-endian u64, the operations feed it:
//
//   absorb_bytes     pad(label)  length  pad(data)
//   absorb_u64       pad(label)  value
//   absorb_element   pad(label)  32 bytes
//   absorb_elements  pad(label)  count  32 bytes each
//   challenge        pad(label)  then the digest of all that was fed so far, which is also the challenge
//
// Field elements enter and leave in tower coordinates; the forms that take or give a `B256` convert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/bits.h"
#include "base/cancel.h"
#include "base/error.h"
#include "field/b256.h"
#include "field/tower.h"
#include "platform/blake3.h"

namespace zorvek {

inline constexpr std::string_view TRANSCRIPT_DOMAIN = "zorvek-transcript-v2";

// A copy goes on independently of its original.
class Transcript {
 public:
  // Absorbs the caller's label as bytes under `TRANSCRIPT_DOMAIN`.
  explicit Transcript(std::span<const std::uint8_t> transcript_label);
  explicit Transcript(std::string_view transcript_label);

  void absorb_bytes(std::string_view label, std::span<const std::uint8_t> data);
  void absorb_bytes(std::string_view label, std::string_view data);
  void absorb_u64(std::string_view label, std::uint64_t value);
  void absorb_element(std::string_view label, const TowerB256& element);
  void absorb_elements(std::string_view label, std::span<const TowerB256> elements);

  // These absorb `to_tower` of each value. A list may be long, so it is converted a run at a time, and `cancel` is
  // polled between runs.
  void absorb_element(std::string_view label, const B256& element);
  Result<void> absorb_elements(std::string_view label, std::span<const B256> elements, CancelFlag cancel = {});

  // One draw, read in three ways: its 32 bytes; those bytes as tower coordinates; that element in polynomial form.
  Digest challenge_bytes(std::string_view label);
  TowerB256 challenge(std::string_view label);
  B256 challenge_element(std::string_view label);

  // `count` draws of `challenge_element` under one label.
  std::vector<B256> challenge_elements(std::string_view label, std::size_t count);

  // `count` indices below `bound`, four from each draw: its u64 words modulo `bound`. A bound of 0 is
  // `TranscriptError::EmptyRange` and draws nothing.
  Result<std::vector<std::uint64_t>> sample_indices(std::string_view label, std::size_t count, std::uint64_t bound,
                                                    CancelFlag cancel = {});

 private:
  Blake3 hasher_;
};

}  // namespace zorvek
