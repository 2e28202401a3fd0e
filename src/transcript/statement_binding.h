// Absorbs the statement into the transcript, so that every challenge depends on all of it. The header and the chiplet
// shapes come before any commitment; the lookup buses follow the LogUp challenges "bus_gamma" and "bus_beta".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/bits.h"
#include "base/error.h"
#include "field/tower.h"
#include "program/config.h"
#include "program/program.h"
#include "transcript/transcript.h"

namespace zorvek {

// The identity, the main table's shape, the configuration (but for min_security_bits, which changes no proof), the
// public inputs and the main table's boundary constraints. `main_row_bytes` is its `table_row_bytes`.
void bind_statement_header(const Digest& program_id, const Program& program, std::uint64_t main_row_bytes,
                           const ProverConfig& config, Transcript& transcript);

// What the statement says of a chiplet besides its definition.
struct ChipletShape {
  std::uint64_t num_rows = 0;   // the height of its witness
  std::uint64_t row_bytes = 0;  // its `table_row_bytes`
};

// The name, shape and boundary constraints of each chiplet. Here and below, `shapes` has one entry a chiplet.
void bind_chiplet_shapes(const Program& program, std::span<const ChipletShape> shapes, Transcript& transcript);

// The point r_bus of each Lookup bus, by bus id: log2(N_max) coordinates, with N_max the height of its tallest table.
using LookupBusPoints = std::map<std::string, std::vector<TowerB256>, std::less<>>;

// Absorbs the id and N_max of every Lookup bus, in the byte order of the ids, and then draws their points. Refuses an
// N_max that is no power of two before it absorbs anything.
Result<LookupBusPoints> bind_lookup_buses(const Program& program, std::span<const ChipletShape> shapes,
                                          Transcript& transcript);

}  // namespace zorvek
