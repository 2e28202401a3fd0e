/*
 * Assembles the SHA-256 circuit: it declares the columns, pins the row markers and round
 * constants, offers each block on the bus, then runs the constraint text over a TreeAlgebra on the
 * same builder. The layout comes first because the later steps address their columns through it,
 * and it is returned beside the built circuit.
 */
#include "chiplets/sha256/chiplet.h"

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "chiplets/sha256/constraints.h"
#include "program/service.h"

namespace zorvek {
namespace {

constexpr std::size_t MAX_ROUNDS_PER_ROW = 16;

Failure refuse(std::string_view message) { return protocol_error("sha256_chiplet", message); }

// With 16 rounds a row, a block has 4 rows: row_before_last is 1, 1, 1, 0, and row 2 pins
// round_k[3] to constant 2 * 16 + 3 = 35.
void pin_columns(CircuitBuilder& circuit, const Sha256Layout& layout) {
  const std::size_t rows = layout.rows_per_block();
  const auto pin = [&](std::size_t column, const auto& value_on_row) {
    CadenceShape block{.stride = rows, .count = 1};
    for (std::size_t row = 0; row < rows; ++row) block.values.push_back(TowerB256::from_integer(value_on_row(row)));
    circuit.pin(column, std::move(block));
  };
  pin(layout.row_is_first, [](std::size_t row) { return row == 0; });
  pin(layout.row_before_last, [&](std::size_t row) { return row + 1 < rows; });
  pin(layout.row_is_last, [&](std::size_t row) { return row + 1 == rows; });
  for (std::size_t j = 0; j < layout.rounds_per_row; ++j) {
    pin(layout.round_k[j].whole,
        [&](std::size_t row) { return SHA256_ROUND_CONSTANTS[row * layout.rounds_per_row + j]; });
  }
}

Result<void> offer_blocks(CircuitBuilder& circuit, const Sha256Layout& layout) {
  Service service{.bus_id = "sha256_rounds"};
  std::vector<std::size_t> columns;
  const auto add_slots = [&](const std::string& name, ColRange words) {
    for (std::size_t i = 0; i < words.len; ++i) {
      service.slots.emplace_back(ValueSlot{name + std::to_string(i)});
      columns.push_back(words.at(i));
    }
  };
  add_slots("sha256_in_", layout.in.words);
  add_slots("sha256_msg_", layout.msg.words);
  add_slots("sha256_out_", layout.out);
  service.slots.emplace_back(EmitRankSlot{});
  // The selector is the first row of a block: there in and msg hold the starting state and W[0] to
  // W[15], while the links keep out equal on all rows of the block. columns follows the order of
  // the value slots; the rank slot has no column.
  circuit.add_bus(service.bus_id, ZORVEK_TRY(service.sources(columns, EmitSide::Response, layout.row_is_first)));
  return {};
}

}  // namespace

Result<Sha256Chiplet> Sha256Chiplet::create(std::uint64_t num_rows, std::size_t rounds_per_row) {
  // Zero has no single bit, so it is refused here, before the division below.
  if (!std::has_single_bit(rounds_per_row) || rounds_per_row > MAX_ROUNDS_PER_ROW) {
    return refuse("rounds_per_row must divide 64 and be at most 16");
  }
  if (num_rows < SHA256_ROUNDS / rounds_per_row) return refuse("num_blocks must be 1..=num_rows / rows_per_block");

  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("Sha256Chiplet", num_rows));
  const Sha256Layout layout = Sha256Layout::declare(circuit, rounds_per_row);
  pin_columns(circuit, layout);
  ZORVEK_TRY(offer_blocks(circuit, layout));
  TreeAlgebra tree(circuit);
  Sha256Text{layout}.constraints(tree);
  CircuitDeclaration declaration = ZORVEK_TRY(std::move(circuit).build());
  return Sha256Chiplet{std::move(declaration), layout};
}

Result<ChipletDef> sha256_chiplet_definition(std::size_t rounds_per_row) {
  // 64 rows hold at least one block at every permitted width, even at one round a row.
  Sha256Chiplet chiplet = ZORVEK_TRY(Sha256Chiplet::create(SHA256_ROUNDS, rounds_per_row));
  return compile_chiplet_def(std::move(chiplet.circuit));
}

}  // namespace zorvek
