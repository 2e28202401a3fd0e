/*
 * Turns a service's schema into a concrete bus endpoint. It first checks that the slots fit the
 * bus kind and the given columns, then maps each slot to one source, in slot order.
 */
#include "program/service.h"

#include <algorithm>

#include "base/overloaded.h"

namespace zorvek {
namespace {

template <class Slot>
std::size_t count_slots(std::span<const ServiceSlot> slots) {
  return std::ranges::count_if(slots, [](const ServiceSlot& slot) { return std::holds_alternative<Slot>(slot); });
}

}  // namespace

Result<PermutationCheckSpec> Service::sources(std::span<const std::size_t> value_columns, EmitSide side,
                                              std::size_t selector) const {
  if (count_slots<EmitRankSlot>(slots) != (kind == BusKind::Permutation ? 1U : 0U)) {
    return protocol_error("service",
                          "Permutation schema needs exactly one EmitRank slot; Lookup schema must have none");
  }
  if (count_slots<ValueSlot>(slots) != value_columns.size()) {
    return protocol_error("service", "value column count does not match the schema's Value slots");
  }
  // The count check above keeps this iterator in range. Only Value slots advance it: with columns
  // 4 and 7, the slots Value, EmitRank, Value read column 4, the emit rank and column 7.
  auto column = value_columns.begin();
  const Overloaded to_source{
      [&](const ValueSlot& slot) { return Source{ColumnKey{*column++}, slot.label}; },
      [&](const ConstantSlot& slot) { return Source{slot.constant, slot.label}; },
      [&](const EmitRankSlot& /*slot*/) { return Source{EmitRankKey{side}, "kappa_emit_rank"}; },
  };
  PermutationCheckSpec spec{.selector = selector, .kind = kind};
  for (const ServiceSlot& slot : slots) spec.sources.push_back(std::visit(to_source, slot));
  return spec;
}

}  // namespace zorvek
