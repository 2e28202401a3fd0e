/*
 * Checks the dimensions of the integer table and ties its word columns to the slots of its bus.
 */
#include "chiplets/int_arith/layout.h"

#include <array>
#include <bit>

namespace zorvek {

Service int_arith_service() {
  return {.slots = {ValueSlot{"kappa_val_a"}, ValueSlot{"kappa_val_b"}, ValueSlot{"kappa_val_res"},
                    ValueSlot{"kappa_opcode"}, EmitRankSlot{}},
          .bus_id = "int_arith_link",
          .kind = BusKind::Permutation};
}

Result<IntArithmeticLayout> IntArithmeticLayout::compute(std::size_t bit_width, std::uint64_t num_rows,
                                                         std::uint64_t op_count) {
  if (bit_width != 32 && bit_width != 64) return protocol_error("arithmetic", "bit_width must be 32 or 64");
  // Zero has no bit set, so an empty table is refused here too, while `op_count` may be zero.
  if (!std::has_single_bit(num_rows)) return protocol_error("arithmetic", "num_rows must be a power of 2");
  if (op_count > num_rows) return protocol_error("arithmetic", "op count exceeds num_rows");
  return IntArithmeticLayout{.columns = {bit_width}, .num_rows = num_rows, .op_count = op_count};
}

Result<PermutationCheckSpec> IntArithmeticLayout::bus_endpoint() const {
  // The order is that of the value slots in `int_arith_service`; the rank has no column in this
  // list, and `aux` stays off the bus.
  const std::array values{columns.a_word, columns.b_word, columns.res_word, columns.opcode};
  return int_arith_service().sources(values, EmitSide::Response, columns.active());
}

}  // namespace zorvek
