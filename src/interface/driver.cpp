/*
 * Carries a request from bundle to encoded proof in a fixed order and turns the first failure into
 * a status and a message. The decoded bundle stays alive for the whole call, because the proving
 * step refers to its program and configuration.
 */
#include "interface/driver.h"

#include "interface/bundle/decode.h"
#include "interface/label_cache.h"
#include "interface/witness.h"
#include "prover/prove_program.h"

namespace zorvek {
namespace {

// A proof too large for its buffer is counted among the failures of status 7, as when the buffer itself runs out.
std::unexpected<CallError> refuse_for(const ProverError& error) {
  const std::uint32_t status = is_cancellation(error)                        ? ZORVEK_STATUS_CANCELLED
                               : error.as<ProofError::TooLarge>() != nullptr ? ZORVEK_STATUS_PANIC
                                                                             : ZORVEK_STATUS_PROVER_ERROR;
  return refuse(status, error.text());
}

}  // namespace

CallResult<ProofBuffer> prove_bundle(const ProveRequest& request, const Seed& hedged_seed, const PoolSource& pool) {
  const Result<DecodedBundle> bundle = decode_bundle(request.bundle);
  if (!bundle) return refuse(ZORVEK_STATUS_INVALID_BUNDLE, bundle.error().text());
  const Program& program = bundle->program;

  const auto label = ZORVEK_TRY(TranscriptLabelCache::process_wide().intern(request.transcript_label));
  const ColumnTrace main_trace = ZORVEK_TRY(borrow_trace(request.main_witness, program.num_rows));
  const std::vector<ColumnTrace> chiplet_traces = ZORVEK_TRY(borrow_chiplet_traces(request.chiplet_witnesses));

  // The closure captures locals by reference, so run must finish with it before this function
  // returns.
  const Result<ProofRecord> proof = pool().run([&] {
    return prove_program(program, program.instance(), {main_trace, chiplet_traces}, Transcript(label), bundle->config,
                         hedged_seed, request.cancel);
  });
  if (!proof) return refuse_for(proof.error());
  // The cancel flag is handed to the encoder too, so refuse_for has to recognise a cancellation
  // from either step.
  Result<ProofBuffer> encoded = encode_proof(*proof, MAX_PROOF_BYTES, request.cancel);
  if (!encoded) return refuse_for(encoded.error());
  // The buffer is moved out of the result, which is why encoded is not const.
  return std::move(*encoded);
}

}  // namespace zorvek
