// The prove body: the stages of the protocol, in transcript order.
#pragma once

#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "chiplets/registry.h"
#include "poly/column_trace.h"
#include "program/config.h"
#include "program/program.h"
#include "prover/proof_record.h"
#include "transcript/transcript.h"

namespace zorvek {

struct Witness {
  const ColumnTrace& main;
  std::span<const ColumnTrace> chiplets;  // in the order of the program's chiplet definitions
};

// Runs on the pool of the calling worker. `seed` is the hedged seed; it matters only with zero knowledge.
// The witness is never checked against the constraints: a false one gives a proof that does not verify.
Result<ProofRecord> prove_program(const Program& program, const Instance& instance, const Witness& witness,
                                  Transcript transcript, const ProverConfig& config, const Seed& seed,
                                  CancelFlag cancel, const ChipletRegistry& registry = ChipletRegistry::builtin());

}  // namespace zorvek
