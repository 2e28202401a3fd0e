#include "outer/wires.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/check.h"
#include "base/overloaded.h"
#include "outer/frobenius.h"

namespace zorvek {
namespace {

using Wires = SecretVector<WireTriple>;

// A wire's factors read pad cells and the z of earlier wires.
B256 evaluate(const LinearForm& form, std::span<const B256> pad, const Wires& wires) {
  B256 value = form.constant;
  for (const auto& [cell, coefficient] : form.terms) {
    value += coefficient * (cell.kind == CellKind::Pad ? pad[cell.index] : wires.at(cell.index).z);
  }
  return value;
}

B256 append_wire(Wires& wires, const B256& x, const B256& y) { return wires.emplace_back(WireTriple{x, y, x * y}).z; }

Result<void> append_product_wires(const TableStatement& table, std::span<const B256> pad, CancelFlag cancel,
                                  Wires& wires) {
  const ConstraintAst& ast = table.proof->definition->constraint_ast;
  SecretVector<B256> values(ast.nodes.size());
  const Overloaded value_of{
      [&](const CellNode& cell) {
        const std::size_t index = table.claim_index(cell);
        return table.proof->claimed_values.at(index) + pad[table.pad.claimed_values + index];
      },
      [&](const ConstNode& constant) { return mul_with_shortcuts(constant.value, B256::one()); },
      [&](const AddNode& add) { return values[add.left] + values[add.right]; },
      [&](const MulNode& mul) { return append_wire(wires, values[mul.left], values[mul.right]); },
      [&](const ScaleNode& scale) { return mul_with_shortcuts(scale.scalar, values[scale.child]); },
      [&](const SumNode& terms) {
        B256 sum = B256::zero();
        for (const NodeId child : terms.children) sum += values[child];
        return sum;
      }};
  const std::vector<std::uint8_t> live = mark_reachable_ast_nodes(ast);
  for (std::size_t id = 0; id < ast.nodes.size(); ++id) {
    ZORVEK_TRY(cancel.poll_at(id));
    if (live[id] != 0) values[id] = std::visit(value_of, ast.nodes[id]);
  }
  return {};
}

Result<void> append_chain_wires(std::span<const TableStatement> tables, const BatchStatement& batch,
                                std::span<const B256> pad, CancelFlag cancel, Wires& wires) {
  std::vector<FrobeniusSums> sums(batch.narrow.size());
  ZORVEK_TRY(
      for_each_batch_claim(tables, batch, cancel, [&](ColumnType type, const B256& weight, std::size_t position) {
        const auto found = std::ranges::find(batch.narrow, type, &NarrowMix::type);
        if (found != batch.narrow.end())
          sums[static_cast<std::size_t>(found - batch.narrow.begin())].add(pad[position], weight);
      }));
  SecretVector<B256> inputs(CHAIN_WIRES, B256::zero());  // t_k
  for (std::size_t n = 0; n < batch.narrow.size(); ++n) {
    const NarrowMix& mix = batch.narrow[n];
    const SecretVector<B256> type_sums = std::move(sums[n]).sums(column_type_bits(mix.type));
    for (std::size_t j = 1; j <= CHAIN_WIRES; ++j) inputs[CHAIN_WIRES - j] += mix.map[j] * type_sums[j];
  }
  wires.resize(batch.first_wire + CHAIN_WIRES);
  B256 z = B256::zero();
  for (std::size_t k = CHAIN_WIRES; k-- > 0;) {
    const B256 x = inputs[k] + z;
    z = square(x);
    wires[batch.first_wire + k] = {x, x, z};
  }
  return {};
}

}  // namespace

Result<SecretVector<WireTriple>> wire_values(const OuterStatement& statement, std::span<const B256> pad,
                                             CancelFlag cancel) {
  ZORVEK_CHECK(pad.size() == statement.pad_length, "the pad is not the statement's");
  Wires wires;
  wires.reserve(statement.wire_count);
  for (const TableStatement& table : statement.tables) {
    ZORVEK_TRY(cancel.poll());
    ZORVEK_TRY(append_product_wires(table, pad, cancel, wires));
    for (const auto& [x, y] : table.bus_wires) append_wire(wires, evaluate(x, pad, wires), evaluate(y, pad, wires));
  }
  if (statement.batch.wire_count() != 0) {
    ZORVEK_TRY(append_chain_wires(statement.tables, statement.batch, pad, cancel, wires));
  }
  return wires;
}

}  // namespace zorvek
