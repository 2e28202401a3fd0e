// One call of zorvek_prove: its turn at the process-wide lock, the checks of its arguments, the hedging of its seed,
// and the translation of every outcome into a status. The contract is in zorvek.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/secret.h"
#include "interface/driver.h"
#include "platform/random.h"
#include "zorvek.h"

namespace zorvek {

// An array as the host states it, before any check.
template <class T>
struct HostSlice {
  const T* data = nullptr;
  std::size_t len = 0;
};

struct ProveArguments {
  HostSlice<std::uint8_t> bundle_bytes;
  HostSlice<WitnessColumn> main_witness;
  HostSlice<ChipletWitness> chiplet_witnesses;
  HostSlice<std::uint8_t> transcript_label;
  const std::uint8_t* seed = nullptr;
  CancelFlag cancel;
  std::uint8_t** out_proof = nullptr;
  std::size_t* out_proof_len = nullptr;
  FfiError** out_error = nullptr;
};

// What a call needs of the system, and what a test replaces to see it fail.
struct ProveServices {
  std::function<RandomResult(std::span<std::uint8_t>)> fill_random = fill_os_random;
  PoolSource pool = process_worker_pool;
};

// BLAKE3(seed || "zorvek-hedge-v1" || os_random): the masks stay secret while either input does.
Seed hedge_seed(std::span<const std::uint8_t, ZORVEK_SEED_BYTES> seed, const Seed& os_random);

std::uint32_t prove_call(const ProveArguments& arguments, const ProveServices& services = {}) noexcept;

// Releases what prove_call stored in out_proof.
void release_proof(std::uint8_t* proof) noexcept;

}  // namespace zorvek
