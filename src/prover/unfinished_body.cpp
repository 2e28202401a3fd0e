// Lets the library link until prove_program.cpp exists. Delete this file then.
#include <vector>

#include "program/program_checks.h"
#include "prover/prove_program.h"

namespace zorvek {

Result<ProofRecord> prove_program(const Program& program, const Instance& instance, const Witness& witness,
                                  Transcript /*transcript*/, const ProverConfig& config, const Seed& /*seed*/,
                                  CancelFlag cancel) {
  std::vector<std::size_t> chiplet_num_vars;
  for (const ColumnTrace& trace : witness.chiplets) chiplet_num_vars.push_back(trace.num_vars());
  ZORVEK_TRY(check_program(program, instance, config, witness.main.num_vars(), chiplet_num_vars));
  ZORVEK_TRY(cancel.poll());
  return protocol_error("prover", "this build cannot make proofs yet");
}

}  // namespace zorvek
