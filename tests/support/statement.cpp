/*
 * Proves a statement either through the C interface or directly through prove_bundle, and returns
 * both results as a ProveOutcome. Both ways first build a HostWitness, whose records must stay
 * alive during the call. The C way copies the message and the proof out before it frees the
 * library's buffers.
 */
#include "support/statement.h"

#include <array>

#include "base/check.h"
#include "interface/driver.h"

namespace zorvek::test {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

HostWitness::HostWitness(const StatementWitness& witness) : main(witness.main.records()) {
  for (const TableWitness& chiplet : witness.chiplets) {
    // The pointer stored below stays valid when chiplet_columns grows, because moving a vector
    // keeps its buffer. The reference itself may not, so it is used before the next emplace_back.
    const std::vector<WitnessColumn>& columns = chiplet_columns.emplace_back(chiplet.records());
    chiplets.push_back({columns.data(), columns.size(), chiplet.num_rows()});
  }
}

ProveOutcome prove(std::span<const std::uint8_t> bundle, const StatementWitness& witness, std::string_view label,
                   const std::uint8_t* cancel) {
  const HostWitness host(witness);
  const std::array<std::uint8_t, ZORVEK_SEED_BYTES> seed{1, 2, 3};
  std::uint8_t* proof = nullptr;
  std::size_t proof_len = 0;
  FfiError* error = nullptr;
  ProveOutcome outcome;
  outcome.status = zorvek_prove(bundle.data(), bundle.size(), host.main.data(), host.main.size(), host.chiplets.data(),
                                host.chiplets.size(), bytes_of(label).data(), label.size(), seed.data(), cancel, &proof,
                                &proof_len, &error);
  ZORVEK_CHECK(outcome.status == (error == nullptr ? 0 : error->code), "the error record holds the status");
  if (error != nullptr) outcome.message = zorvek_error_message(error);
  // On failure with a null proof and length 0 this is an empty range.
  outcome.proof.assign(proof, proof + proof_len);
  zorvek_free_error(error);
  zorvek_free_proof(proof, proof_len);
  return outcome;
}

ProveOutcome prove(const Statement& statement, std::string_view label, const std::uint8_t* cancel) {
  return prove(statement.bundle(), statement.witness, label, cancel);
}

ProveOutcome prove_with_seed(std::span<const std::uint8_t> bundle, const StatementWitness& witness,
                             std::string_view label, const Seed& hedged_seed, WorkerPool* pool) {
  const HostWitness host(witness);
  // The process's own pool is asked for just when pool is null.
  const CallResult<ProofBuffer> proof =
      prove_bundle({bundle, host.main, host.chiplets, bytes_of(label), {}}, hedged_seed,
                   [pool]() -> WorkerPool& { return pool != nullptr ? *pool : process_worker_pool(); });
  if (!proof) return {proof.error().status, proof.error().message, {}};
  // The status is left at its default, which is success.
  return {.proof = {proof->bytes().begin(), proof->bytes().end()}};
}

}  // namespace zorvek::test
