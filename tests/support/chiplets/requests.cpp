/*
 * Builds main tables around a chiplet and turns them into statements with a matching witness. For
 * requests, the chiplet's own bus endpoint is copied and pointed at columns of the main table,
 * which keeps both sides of the bus in the same form. For the inline form, the chiplet's columns
 * are copied behind those of the table. In both, the circuit is finished before `statement_of`
 * makes the witness, and the unpinned cells are filled last.
 */
#include "support/chiplets/requests.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/check.h"
#include "support/chiplets/pinned_columns.h"
#include "support/random.h"

namespace zorvek::test {

Statement statement_of(CircuitDeclaration main) {
  Statement statement;
  // Has to come first, as the table is moved into the program below.
  statement.witness.main = pinned_witness(main.table, main.num_rows);
  statement.program = {.main = std::move(main.table),
                       .num_public_inputs = main.num_public_inputs,
                       .num_rows = main.num_rows,
                       .chiplet_defs = std::move(main.groups)};
  return statement;
}

std::size_t add_requests(CircuitBuilder& circuit, const PermutationCheck& offer,
                         std::span<const std::size_t> value_columns, std::size_t count) {
  const std::size_t selector = circuit.column(ColumnType::Bit);
  circuit.pin(selector, CadenceShape{.values = {TowerB256::one()}, .stride = 1, .count = count});

  // Starting from the offer keeps each source that is not changed here, so constants and the order
  // of the keys agree on both sides.
  PermutationCheckSpec spec = offer.spec;
  spec.selector = selector;
  std::size_t values = 0;
  for (Source& source : spec.sources) {
    if (auto* column = std::get_if<ColumnKey>(&source.key)) {
      // Too few columns stop here; surplus ones are ignored.
      ZORVEK_CHECK(values < value_columns.size(), "a request has one value for each column key");
      column->column_index = value_columns[values++];
    }
    if (auto* rank = std::get_if<EmitRankKey>(&source.key)) rank->side = EmitSide::Request;
  }
  circuit.add_bus(offer.bus_id, std::move(spec));
  return selector;
}

Statement request_statement(ChipletDef chiplet, TableWitness chiplet_witness, std::span<const Request> requests) {
  // Five requests give 8 rows, and the selector is zero on the last 3.
  auto circuit = CircuitBuilder::create("Requests", std::bit_ceil(std::max<std::size_t>(requests.size(), 2))).value();
  // Refers into `chiplet`, so it may not be used once the chiplet is moved into the circuit.
  const PermutationCheck& offer = chiplet.permutation_checks.at(0);
  std::vector<std::size_t> columns;
  for (const Source& source : offer.spec.sources) {
    if (const auto* key = std::get_if<ColumnKey>(&source.key)) {
      columns.push_back(circuit.column(chiplet.virtual_type(key->column_index)));
    }
  }
  add_requests(circuit, offer, columns, requests.size());
  circuit.add_group(std::move(chiplet));

  Statement statement = statement_of(std::move(circuit).build().value());
  for (std::size_t row = 0; row < requests.size(); ++row) {
    // The column number is also the index into the request, which holds because these columns are
    // the first that the circuit declares.
    for (const std::size_t column : columns) statement.witness.main.set_tower(column, row, requests[row].at(column));
  }
  statement.witness.chiplets.push_back(std::move(chiplet_witness));
  return statement;
}

Statement inline_statement(ChipletDef chiplet, const TableWitness& chiplet_witness, std::size_t degree) {
  auto circuit = CircuitBuilder::create("Inline", chiplet_witness.num_rows()).value();
  const std::size_t flag = circuit.column(ColumnType::Bit);
  ExprRef power = circuit.cell(flag);
  for (std::size_t i = 1; i < degree; ++i) power = power * circuit.cell(flag);
  // A bit equals each of its powers, and the sum of two equal values is zero in the tower field,
  // so the constraint holds for either value of the flag.
  circuit.assert_zero(power + circuit.cell(flag));
  // Read before inlining, when it is still the place where the chiplet's first column will go.
  const std::size_t first_column = circuit.physical_width();
  circuit.inline_chiplet(std::move(chiplet));

  Statement statement = statement_of(std::move(circuit).build().value());
  TableWitness& main = statement.witness.main;
  Random random;
  for (Bit& cell : main.cells<Bit>(flag)) cell = random.next<Bit>();
  for (std::size_t column = 0; column < chiplet_witness.num_columns(); ++column) {
    const std::span<std::uint8_t> cells = main.bytes(first_column + column);
    // Copies raw bytes, pinned columns included, so both columns must have the same type and
    // height.
    std::copy_n(chiplet_witness.view(column).data, cells.size(), cells.begin());
  }
  return statement;
}

}  // namespace zorvek::test
