// The prove driver: from checked arguments and a hedged seed to the bytes of a proof.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/cancel.h"
#include "base/secret.h"
#include "interface/call_error.h"
#include "interface/proof/encode.h"
#include "platform/worker_pool.h"
#include "zorvek.h"

namespace zorvek {

// Borrowed from the host for one call.
struct ProveRequest {
  std::span<const std::uint8_t> bundle;
  std::span<const WitnessColumn> main_witness;
  std::span<const ChipletWitness> chiplet_witnesses;
  std::span<const std::uint8_t> transcript_label;
  CancelFlag cancel;
};

// Gives the pool to prove on, or throws. It is asked only once there is something to prove.
using PoolSource = std::function<WorkerPool&()>;

// Decodes the bundle (status 8), interns the label (1), takes in the witness (1 to 4), proves on the pool (6 or 9) and
// encodes the proof. Exhausted memory and failed checks leave as exceptions.
CallResult<ProofBuffer> prove_bundle(const ProveRequest& request, const Seed& hedged_seed, const PoolSource& pool);

}  // namespace zorvek
