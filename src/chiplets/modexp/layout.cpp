/*
 * Lays out the table by declaring its columns in three groups, and then gives each lane its share
 * of the common ones. `modexp_columns` runs the same declarations on a scratch circuit, so that
 * the constraints can address columns without the real one. Both agree only while the real circuit
 * starts empty and the order of declarations is the same.
 */
#include "chiplets/modexp/layout.h"

namespace zorvek {
namespace {

using namespace modexp;

void declare_words(CircuitBuilder& circuit, ModexpColumns& c) {
  c.chunks = circuit.packed(2, ColumnType::B64);
  // The base, multiplier, result and slack have no bits of their own. Their limbs are tied to the
  // bits of `chunks` and `window` as the rows select them.
  c.base = circuit.columns(LIMBS, ColumnType::B32);
  c.multiplier = circuit.columns(LIMBS, ColumnType::B32);
  c.multiplicand = circuit.packed(LIMBS, ColumnType::B32);
  c.modulus = circuit.packed(LIMBS, ColumnType::B32);
  c.result = circuit.columns(LIMBS, ColumnType::B32);
  c.slack = circuit.columns(LIMBS, ColumnType::B32);
  c.window = circuit.packed(WINDOW_WORDS, ColumnType::B32);
  c.digit_words = circuit.packed(DIGITS, ColumnType::B32);
  c.carry_lo = circuit.packed(CARRIES, ColumnType::B64);
  // Eight carries of six bits use 48 of the 64 bits, and the constraints force the other 16 to
  // zero.
  c.carry_hi = circuit.packed(1, ColumnType::B64);

  c.chunk_words = circuit.words(c.chunks);
  c.multiplicand_limbs = circuit.words(c.multiplicand);
  c.modulus_limbs = circuit.words(c.modulus);
  c.window_limbs = circuit.words(c.window);
}

void declare_controls(CircuitBuilder& circuit, ModexpColumns& c) {
  for (std::size_t* bit : {&c.carry_in, &c.carry_mid, &c.first_row, &c.block_end, &c.handover, &c.load_base, &c.emit}) {
    *bit = circuit.column(ColumnType::Bit);
  }
  c.pos = circuit.columns(BLOCK_ROWS, ColumnType::Bit);
}

// A chain has a column for every two bits.
void declare_exponential_forms(CircuitBuilder& circuit, ModexpColumns& c) {
  const auto forms = [&](std::size_t count) { return circuit.columns(count, ColumnType::B128); };
  const std::array lanes{&c.mul, &c.quot};
  for (ModexpLane* lane : lanes) lane->pow = forms(CHUNK_BITS / 2);
  for (ModexpLane* lane : lanes) lane->sq = forms(LIMB_BITS - 1);
  // Each limb has a chain of 16 columns, 1024 in all for a lane. The chain of limb i ends in
  // column 16 i + 15.
  for (ModexpLane* lane : lanes) lane->pp = forms(LIMBS * LIMB_BITS / 2);
  for (ModexpLane* lane : lanes) lane->acc = forms(LIMBS);
  for (ModexpLane* lane : lanes) lane->high = forms(LIMBS);
  c.carry_links = forms(4 + CARRIES);
  for (ColRange& chain : c.digit_pow) chain = forms(LIMB_BITS / 2);
  // The 70 bits of a carry need 35 steps. Only 34 are declared here, because the last is the
  // lane's `carry_out` column.
  for (ColRange& chain : c.carry_pow) chain = forms((CARRY_LO_BITS + CARRY_HI_BITS) / 2 - 1);
  for (ColRange& chain : c.carry_shift) chain = forms(LIMB_BITS / 2);
  for (ColRange& chain : c.window_pow) chain = forms(LIMB_BITS / 2);
}

// Lane i has chunk i, and every second column of `carry_links` from i on. The carries are numbered in pairs: the low
// half's of each lane, then the high half's.
void complete_lane(ModexpLane& lane, std::size_t i, const Packed& limbs, const ModexpColumns& c) {
  lane.chunk_bits = c.chunks.bits(i);
  lane.limb_bits = limbs.all_bits();
  lane.low_carry_in = c.carry_links.at(i);
  lane.high_carry_in = c.carry_links.at(2 + i);
  // Columns 0 to 3 of `carry_links` are carries in, and the outs follow. Digit 2 of lane 1, for
  // example, is column 4 + 4 + 1 = 9.
  for (std::size_t digit = 0; digit < DIGITS; ++digit) lane.carry_out[digit] = c.carry_links.at(4 + 2 * digit + i);
  // Lane 0 gets the numbers 0, 1, 4 and 5, and lane 1 gets 2, 3, 6 and 7, so no carry is shared.
  lane.carry_index = {2 * i, 2 * i + 1, 2 * i + 4, 2 * i + 5};
}

}  // namespace

ModexpColumns declare_modexp_columns(CircuitBuilder& circuit) {
  ModexpColumns c;
  declare_words(circuit, c);
  declare_controls(circuit, c);
  declare_exponential_forms(circuit, c);
  complete_lane(c.mul, 0, c.multiplicand, c);
  complete_lane(c.quot, 1, c.modulus, c);
  return c;
}

const ModexpColumns& modexp_columns() {
  static const ModexpColumns columns = [] {
    CircuitBuilder circuit = CircuitBuilder::create({}, ROWS).value();
    return declare_modexp_columns(circuit);
  }();
  return columns;
}

Service modexp_service() {
  Service service{.bus_id = "bignum_modexp", .kind = BusKind::Permutation};
  // The slots follow the order in which `offer_result` lists the limbs: 3 * 64 = 192 of them, and
  // then the rank.
  for (const char* label : {"kappa_modexp_n", "kappa_modexp_base", "kappa_modexp_result"}) {
    service.slots.insert(service.slots.end(), LIMBS, ValueSlot{label});
  }
  service.slots.emplace_back(EmitRankSlot{});
  return service;
}

}  // namespace zorvek
