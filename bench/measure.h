// Measurements of whole calls of zorvek_prove. A process has one worker count and one peak of memory, so each
// measurement is meant to have a process of its own.
#pragma once

#include <array>
#include <cstddef>

#include "support/statement.h"

namespace zorvek::bench {

struct CallTime {
  double seconds = 0;
  long page_faults = 0;
};

struct ProofCost {
  double seconds = 0;  // of the fastest call
  double product_time = 0;
  double added_mebibytes = 0;  // the first call's peak of resident memory, less what was resident before it
  std::size_t proof_bytes = 0;
};

// Proves `calls` times and verifies the last proof. Throws if a call fails or the proof is rejected.
ProofCost measure_proofs(const test::Statement& statement, std::size_t calls);

// The first two calls of the process, on a heap that is already resident, which keeps most page faults out of both.
std::array<CallTime, 2> measure_first_calls(const test::Statement& statement);

struct CancellationCost {
  double proof_seconds = 0;
  double worst_delay = 0;   // from the request to the return, in seconds
  double worst_moment = 0;  // of that request, as a fraction of the proof's time
};

// Cancels one proof at each of `moments` times, spread evenly across a whole proof.
CancellationCost measure_cancellation(const test::Statement& statement, std::size_t moments);

}  // namespace zorvek::bench
