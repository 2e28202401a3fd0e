/*
 * Refuses an inconsistent program and turns one that passes into a record for each table. The
 * counts and the digest bound are checked first, then the tables are ranked for their ordered
 * buses, and then each table is checked against its height. The order matters: matching counts let
 * chiplet definitions be indexed by trace, and a height's exponent is bounded before the power is
 * computed from it. The first failure is returned at once.
 */
#include "program/program_checks.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

// Collision resistance of the 256-bit digests.
constexpr std::size_t DIGEST_SECURITY_BITS = 128;

Result<void> check_inputs(const Program& program, const Instance& instance, const ProverConfig& config,
                          std::size_t chiplet_trace_count) {
  if (instance.public_inputs.size() != program.num_public_inputs) {
    return protocol_error("prover", "instance public input count does not match the program");
  }
  if (chiplet_trace_count != program.chiplet_defs.size()) {
    return protocol_error("prover", "chiplet_defs count must match chiplet_traces count");
  }
  // The floor may equal the digest's bound: 128 passes and 129 is refused.
  if (config.min_security_bits > DIGEST_SECURITY_BITS) {
    return fail(ConfigError::SecurityTooLow{"digest", DIGEST_SECURITY_BITS, config.min_security_bits});
  }
  return {};
}

// Ranks count the main table first; the result is in table order.
Result<std::vector<RankClocks>> rank_clocks(const Program& program, const Instance& instance,
                                            std::span<const std::size_t> chiplet_num_vars) {
  std::vector<OrderedBusTable> tables;
  const auto add = [&](HeightKind kind, std::size_t num_vars, const TableDef& table) {
    tables.push_back({kind, num_vars, table.permutation_checks, table.fixed_columns});
  };
  // Trailing zeros give the exponent of a power of two: 8 rows give 3. A height such as 12 gives 2
  // here, and check_program refuses it later, when it compares the heights.
  add(HeightKind::Main, std::countr_zero(instance.num_rows), program.main);
  for (std::size_t i = 0; i < chiplet_num_vars.size(); ++i) {
    add(HeightKind::Chiplet, chiplet_num_vars[i], program.chiplet_defs[i]);
  }
  auto clocks = ZORVEK_TRY(assign_rank_clocks(tables));
  // Moves the first entry to the end: main, chiplet 0, chiplet 1 becomes chiplet 0, chiplet 1,
  // main.
  std::ranges::rotate(clocks, clocks.begin() + 1);
  return clocks;
}

Result<void> check_num_vars(std::size_t num_vars) {
  // The next test would catch these values too; this one comes first so that they get their own
  // message.
  if (num_vars >= pow2(32)) return fail(TraceError::InvalidParameters{"num_vars too large"});
  if (num_vars >= 64) return fail(TraceError::InvalidParameters{"num_rows overflow"});
  return {};
}

// The main table is exempt from a chiplet's rules on selector pins and bus ids: hosts rely on that.
Result<AirProfile> check_table(const TableDef& table, std::size_t num_vars) {
  ZORVEK_TRY(check_num_vars(num_vars));
  const AirProfile profile = ZORVEK_TRY(validate_air_table(table));
  // Looks types up one by one, so no list of all virtual types is allocated here.
  const auto type_of = [&](std::size_t column) { return table.virtual_type(column); };
  ZORVEK_TRY(validate_fixed_columns(table.fixed_columns, table.virtual_width(), type_of, num_vars));
  for (const PermutationCheck& endpoint : table.permutation_checks) {
    ZORVEK_TRY(check_bus_columns(endpoint.spec, profile.num_columns));
  }
  return profile;
}

}  // namespace

Result<std::vector<CheckedTable>> check_program(const Program& program, const Instance& instance,
                                                const ProverConfig& config, std::size_t main_num_vars,
                                                std::span<const std::size_t> chiplet_num_vars) {
  ZORVEK_TRY(check_inputs(program, instance, config, chiplet_num_vars.size()));
  auto clocks = ZORVEK_TRY(rank_clocks(program, instance, chiplet_num_vars));
  ZORVEK_TRY(check_num_vars(main_num_vars));
  if (pow2(main_num_vars) != instance.num_rows) return protocol_error("air", "trace height mismatch");

  std::vector<CheckedTable> tables;
  for (std::size_t i = 0; i < program.table_count(); ++i) {
    const TableDef& table = program.table(i);
    const std::size_t num_vars = i < chiplet_num_vars.size() ? chiplet_num_vars[i] : main_num_vars;
    const AirProfile profile = ZORVEK_TRY(check_table(table, num_vars));
    // The record points into the program, which must therefore outlive it.
    tables.push_back({&table, num_vars, profile, std::move(clocks[i])});
  }
  return tables;
}

}  // namespace zorvek
