// A statement with its witness, and proofs of it the way a host gets them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "program/config.h"
#include "program/program.h"
#include "support/bundle_writer.h"
#include "support/table_witness.h"
#include "zorvek.h"

namespace zorvek {
class WorkerPool;
}

namespace zorvek::test {

// The fields are num_queries, min_security_bits, outer_queries, zero_knowledge, log_inv_rate, fold_arity_log and
// early_stop_vars. The quick configuration is insecure.
constexpr ProverConfig quick_config(bool zero_knowledge) { return {8, 0, 8, zero_knowledge, 1, 2, 3}; }
constexpr ProverConfig config_100_bits(bool zero_knowledge) { return {148, 100, 121, zero_knowledge, 2, 3, 6}; }
constexpr ProverConfig config_128_bits(bool zero_knowledge) { return {189, 128, 155, zero_knowledge, 2, 3, 6}; }
constexpr ProverConfig johnson_config(bool zero_knowledge) { return {102, 100, 121, zero_knowledge, 2, 4, 8}; }

inline constexpr std::string_view TEST_LABEL = "test";

struct Statement {
  Program program;  // with the instance: num_rows and public_inputs
  ProverConfig config = quick_config(false);
  StatementWitness witness;

  std::vector<std::uint8_t> bundle() const { return write_bundle(program, config); }
};

// The C records of a witness, which must outlive them.
class HostWitness {
 public:
  explicit HostWitness(const StatementWitness& witness);
  HostWitness(const HostWitness&) = delete;

  std::vector<WitnessColumn> main;
  std::vector<std::vector<WitnessColumn>> chiplet_columns;
  std::vector<ChipletWitness> chiplets;  // these point into chiplet_columns
};

struct ProveOutcome {
  std::uint32_t status = ZORVEK_STATUS_OK;
  std::string message;  // empty on success
  std::vector<std::uint8_t> proof;

  bool ok() const { return status == ZORVEK_STATUS_OK; }
};

// Through zorvek_prove of the shared library. `cancel` is a flag of zorvek_cancel_new.
ProveOutcome prove(std::span<const std::uint8_t> bundle, const StatementWitness& witness,
                   std::string_view label = TEST_LABEL, const std::uint8_t* cancel = nullptr);
ProveOutcome prove(const Statement& statement, std::string_view label = TEST_LABEL,
                   const std::uint8_t* cancel = nullptr);

// Below the C interface, where a zero-knowledge proof can be repeated: with the hedged seed given, and on `pool` unless
// that is null. Exceptions pass through.
ProveOutcome prove_with_seed(std::span<const std::uint8_t> bundle, const StatementWitness& witness,
                             std::string_view label = TEST_LABEL, const Seed& hedged_seed = {},
                             WorkerPool* pool = nullptr);

}  // namespace zorvek::test
