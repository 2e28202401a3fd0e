// From a proof record to the bytes of schema/proof.fbs. The encoder copies: it neither checks nor converts a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "prover/proof_record.h"

namespace zorvek {

inline constexpr std::uint32_t PROOF_WIRE_VERSION = 9;

// An allocation of exactly the proof's size, ready to pass to the host.
struct ProofBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;

  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// Fails with ProofError::TooLarge rather than let the buffer reach max_bytes. A proof may be large, so its long lists
// are written and copied a piece at a time, with `cancel` polled between pieces.
Result<ProofBuffer> encode_proof(const ProofRecord& proof, std::size_t max_bytes = MAX_PROOF_BYTES,
                                 CancelFlag cancel = {});

}  // namespace zorvek
