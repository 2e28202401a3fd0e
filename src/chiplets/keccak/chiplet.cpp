/*
 * Describes the Keccak table and its bus. The definition declares the columns, writes the round
 * constraints into the circuit and pins the selector columns to a pattern that repeats with each
 * block. The bus endpoint then offers the lanes of the rows that `BLOCK_IO` marks.
 */
#include "chiplets/keccak/chiplet.h"

#include <array>
#include <numeric>
#include <string>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "chiplets/algebra.h"
#include "chiplets/keccak/constraints.h"
#include "chiplets/keccak/layout.h"
#include "program/circuit_builder.h"

namespace zorvek {
namespace {

// One on the rows of each block that satisfy the predicate.
template <class RowPredicate>
CadenceShape block_rows(std::uint64_t blocks, RowPredicate holds) {
  // `values` holds the pattern of one block and `count` says how many blocks have it, so the
  // predicate gets the row within a block, not within the table.
  CadenceShape shape{.stride = KECCAK_BLOCK_ROWS, .count = blocks};
  for (std::size_t row = 0; row < KECCAK_BLOCK_ROWS; ++row) {
    shape.values.push_back(TowerB256::from_integer(holds(row) ? 1 : 0));
  }
  return shape;
}

void pin_selectors(CircuitBuilder& circuit, std::uint64_t blocks) {
  // Row r holds the state before round r. With the 24 rounds of Keccak-f[1600], rows 0 to 23 are
  // active, and row 24 holds the output, which is why the bus takes rows 0 and 24.
  circuit.pin(KeccakColumns::ROUND_ACTIVE, block_rows(blocks, [](std::size_t row) { return row < KECCAK_ROUNDS; }));
  circuit.pin(KeccakColumns::BLOCK_IO,
              block_rows(blocks, [](std::size_t row) { return row == 0 || row == KECCAK_ROUNDS; }));
  // The word has more bits than there are rounds, so bits 24 to 31 are pinned to zero on every
  // row.
  for (std::size_t bit = 0; bit < B32::BITS; ++bit) {
    circuit.pin(KeccakColumns::ROUND_BITS + bit,
                block_rows(blocks, [bit](std::size_t row) { return row == bit && bit < KECCAK_ROUNDS; }));
  }
}

}  // namespace

Service keccak_service() {
  Service service{.bus_id = "keccak_link", .kind = BusKind::Permutation};
  for (std::size_t lane = 0; lane < KECCAK_LANES; ++lane) {
    service.slots.emplace_back(ValueSlot{"keccak_lane_" + std::to_string(lane)});
  }
  service.slots.emplace_back(EmitRankSlot{});
  return service;
}

PermutationCheckSpec keccak_bus_endpoint(std::size_t first_lane, EmitSide side, std::size_t selector) {
  std::array<std::size_t, KECCAK_LANES> lanes{};
  std::iota(lanes.begin(), lanes.end(), first_lane);
  Result<PermutationCheckSpec> endpoint = keccak_service().sources(lanes, side, selector);
  ZORVEK_CHECK(endpoint.has_value(), "service slots match the responder columns");
  return std::move(*endpoint);
}

Result<ChipletDef> keccak_chiplet_definition(std::uint64_t num_rows, std::uint64_t blocks) {
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("KeccakChiplet", num_rows));
  // Saturation keeps a huge `blocks` from wrapping round to a small product that would pass the
  // check.
  const std::uint64_t needed = saturating_mul(blocks, KECCAK_BLOCK_ROWS);
  ZORVEK_CHECK(needed <= num_rows, std::to_string(blocks) + " blocks need " + std::to_string(needed) +
                                       " rows, the table holds " + std::to_string(num_rows));

  // `packed` brings in the bits that the constraints read, and `words` adds the same lanes as
  // whole columns for the bus. The order of these calls must match `KeccakColumns`.
  const Packed state = circuit.packed(KECCAK_LANES, ColumnType::B64);
  circuit.packed(1, ColumnType::B32);
  circuit.words(state);
  circuit.columns(2, ColumnType::Bit);

  TreeAlgebra tree(circuit);
  KeccakText().constraints(tree);
  pin_selectors(circuit, blocks);
  circuit.add_bus(keccak_service().bus_id,
                  keccak_bus_endpoint(KeccakColumns::LANES, EmitSide::Response, KeccakColumns::BLOCK_IO));
  return compile_chiplet_def(ZORVEK_TRY(std::move(circuit).build()));
}

}  // namespace zorvek
