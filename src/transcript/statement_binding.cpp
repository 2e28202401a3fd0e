/*
 * Describes a program to a running transcript as fixed sequences of labelled absorbs. The
 * functions share no state but the `Transcript` passed in, so prover and verifier must make the
 * same calls with the same values in the same order, or their challenges differ. Binding the
 * header and the chiplet shapes only absorbs; binding the lookup buses also draws challenges and
 * returns them as one point per bus.
 */
#include "transcript/statement_binding.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "base/check.h"

namespace zorvek {
namespace {

// The main table's boundary constraints go under the same labels as a chiplet's.
void absorb_chiplet_boundary(const BoundaryConstraint& boundary, Transcript& transcript) {
  transcript.absorb_u64("chiplet_bnd_col", boundary.col_idx);
  transcript.absorb_u64("chiplet_bnd_row", boundary.row_idx);
  // The kind goes in before the payload and says which of the two follows. It is the variant's
  // index, so reordering the alternatives changes the challenges.
  transcript.absorb_u64("chiplet_bnd_kind", boundary.target.index());
  if (const auto* input = std::get_if<PublicInputTarget>(&boundary.target)) {
    transcript.absorb_u64("chiplet_bnd_pub", input->public_input_idx);
  } else {
    transcript.absorb_element("chiplet_bnd_const", std::get<ConstantTarget>(boundary.target).constant_value);
  }
}

// N_max of every Lookup bus.
std::map<std::string_view, std::uint64_t> lookup_bus_heights(const Program& program,
                                                             std::span<const ChipletShape> shapes) {
  // The keys borrow the `bus_id` strings of `program`, which must outlive the map.
  std::map<std::string_view, std::uint64_t> heights;
  for (std::size_t table = 0; table < program.table_count(); ++table) {
    // Relies on the program numbering its chiplets first, in the order of `shapes`, and the main
    // table after them.
    const std::uint64_t num_rows = table < shapes.size() ? shapes[table].num_rows : program.num_rows;
    for (const PermutationCheck& endpoint : program.table(table).permutation_checks) {
      if (endpoint.spec.kind != BusKind::Lookup) continue;
      // A new entry starts at 0, so the first height replaces it. Tables of 1024 and 4096 rows on
      // one bus give 4096; a bus with only empty tables stays at 0, which `bind_lookup_buses`
      // refuses.
      std::uint64_t& n_max = heights[endpoint.bus_id];
      n_max = std::max(n_max, num_rows);
    }
  }
  return heights;
}

}  // namespace

void bind_statement_header(const Digest& program_id, const Program& program, std::uint64_t main_row_bytes,
                           const ProverConfig& config, Transcript& transcript) {
  transcript.absorb_bytes("program_id", program_id);
  transcript.absorb_u64("num_columns", program.main.num_columns);
  transcript.absorb_u64("num_rows", program.num_rows);
  transcript.absorb_u64("zero_knowledge", config.zero_knowledge ? 1 : 0);
  transcript.absorb_u64("num_queries", config.num_queries);
  transcript.absorb_u64("log_inv_rate", config.log_inv_rate);
  transcript.absorb_u64("fold_arity_log", config.fold_arity_log);
  transcript.absorb_u64("early_stop_vars", config.early_stop_vars);
  transcript.absorb_u64("outer_queries", config.outer_queries);
  transcript.absorb_u64("main_row_bytes", main_row_bytes);
  transcript.absorb_elements("public_input", program.public_inputs);
  // No count goes in ahead of this loop; the length of the list is part of what
  // `compute_program_id` hashes.
  for (const auto& boundary : program.main.boundary_constraints) absorb_chiplet_boundary(boundary, transcript);
}

void bind_chiplet_shapes(const Program& program, std::span<const ChipletShape> shapes, Transcript& transcript) {
  ZORVEK_CHECK(shapes.size() == program.chiplet_defs.size(), "bind_chiplet_shapes: one shape for every chiplet");
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const ChipletDef& chiplet = program.chiplet_defs[i];
    transcript.absorb_bytes("chiplet_name", chiplet.name);
    transcript.absorb_u64("chiplet_num_rows", shapes[i].num_rows);
    // The column count is absorbed here because the serialisation of a ChipletDef leaves it out.
    transcript.absorb_u64("chiplet_num_cols", chiplet.num_columns);
    transcript.absorb_u64("chiplet_row_bytes", shapes[i].row_bytes);
    for (const auto& boundary : chiplet.boundary_constraints) absorb_chiplet_boundary(boundary, transcript);
  }
}

Result<LookupBusPoints> bind_lookup_buses(const Program& program, std::span<const ChipletShape> shapes,
                                          Transcript& transcript) {
  ZORVEK_CHECK(shapes.size() == program.chiplet_defs.size(), "bind_lookup_buses: one shape for every chiplet");
  const auto heights = lookup_bus_heights(program, shapes);
  // A pass of its own, so that a refusal at the last bus still finds the transcript untouched.
  for (const auto& [bus_id, n_max] : heights) {
    if (!std::has_single_bit(n_max)) {
      return protocol_error("transcript", "lookup bus N_max must be a non-zero power of two");
    }
  }

  transcript.absorb_u64("lookup_bus_count", heights.size());
  // The buses are absorbed in full before the first draw. Merged with the loop below, the first
  // bus's point would not depend on the later buses.
  for (const auto& [bus_id, n_max] : heights) {
    transcript.absorb_bytes("lookup_bus_id", bus_id);
    transcript.absorb_u64("lookup_bus_n_max", n_max);
  }

  LookupBusPoints points;
  for (const auto& [bus_id, n_max] : heights) {
    transcript.absorb_bytes("lookup_bus_id", bus_id);
    // An N_max of 4096 gives 12 coordinates, and an N_max of 1 an empty point without a draw.
    std::vector<TowerB256> point(log2_exact(n_max));
    // The label repeats, yet the draws differ, because a draw changes the transcript's state.
    for (TowerB256& coordinate : point) coordinate = transcript.challenge("r_bus");
    points.emplace(bus_id, std::move(point));
  }
  return points;
}

}  // namespace zorvek
