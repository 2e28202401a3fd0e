/*
 * Writes the bits that show modular additions and multiplications in a table row, and builds the
 * host table that meets the polynomial chiplets on their bus. The gadgets build on one another:
 * `mul_unit` and `mod_add` pick the honest quotient or reduction and pass it to the `_with` forms,
 * which write carries, results and range checks through `chain` and `set_bits`. Results are
 * returned as well as stored, so a caller can feed one gadget into the next.
 */
#include "support/chiplets/pqc.h"

#include <algorithm>
#include <utility>

#include "base/bits.h"
#include "support/chiplets/requests.h"

namespace zorvek::test {
namespace {

// Bit i is the carry or the borrow out of position i.
std::uint64_t carries_of(std::uint64_t x, std::uint64_t y) { return ((x + y) ^ x ^ y) >> 1; }
// For 4 - 1 = 3, the XOR of 3, 4 and 1 is 6, and the shift gives 3: positions 0 and 1 borrow.
std::uint64_t borrows_of(std::uint64_t x, std::uint64_t y) { return ((x - y) ^ x ^ y) >> 1; }

CadenceShape constant_shape(std::uint64_t value, std::size_t rows) {
  return {.values = {TowerB256::from_integer(value)}, .stride = 1, .count = rows};
}

}  // namespace

std::uint32_t GadgetRow::get(std::size_t column) const {
  // Each packed word is one physical column but 32 virtual ones, so a later column lies 31 places
  // lower per word. With 2 packed words, virtual column 64 is physical column 2.
  return static_cast<std::uint32_t>(witness_.tower(column - 31 * packed_words_, row_).words[0]);
}

void GadgetRow::set(std::size_t column, std::uint64_t value) {
  witness_.set_tower(column - 31 * packed_words_, row_, value);
}

void GadgetRow::set_bits(ColRange run, std::uint64_t value) {
  for (std::size_t bit = run.start, end = run.start + run.len; bit < end;) {
    // A run may cross words: 5 bits from bit 30 go to bits 30 and 31 of the first word, then to
    // bits 0 to 2 of the next. The mask keeps the neighbouring bits.
    const std::size_t count = std::min(end - bit, 32 - bit % 32);
    const std::uint64_t mask = (pow2(count) - 1) << (bit % 32);
    const std::uint64_t word = witness_.tower(bit / 32, row_).words[0];
    witness_.set_tower(bit / 32, row_, (word & ~mask) | ((value << (bit % 32)) & mask));
    value >>= count;
    bit += count;
  }
}

std::uint64_t GadgetRow::chain(std::uint64_t x, std::uint64_t y, ColRange result, ColRange carries, bool subtract) {
  const std::uint64_t value = subtract ? x - y : x + y;
  set_bits(carries, subtract ? borrows_of(x, y) : carries_of(x, y));
  set_bits(result, value);
  // Cut to the width of the result, so the next gadget works on what the columns hold.
  return value % pow2(result.len);
}

void GadgetRow::range_check(std::uint64_t value, ColRange borrows, std::uint64_t bound) {
  // The subtraction borrows out of the top position just when the value exceeds bound - 1. With
  // bound 17 in 5 bits, 16 does not borrow and 17 does.
  set_bits(borrows, borrows_of(bound - 1, value));
}

std::uint32_t GadgetRow::mod_add(std::uint32_t x, std::uint32_t y, ColRange result, const ModAddBits& bits,
                                 std::uint32_t q) {
  // For operands below q the sum is below 2q, so one subtraction is enough.
  return mod_add_with(x + y >= q, x, y, result, bits, q);
}

std::uint32_t GadgetRow::mod_add_with(bool reduce, std::uint32_t x, std::uint32_t y, ColRange result,
                                      const ModAddBits& bits, std::uint32_t q) {
  set_bits(bits.carry, carries_of(x, y));
  set_bits({bits.reduce, 1}, reduce ? 1 : 0);
  // The subtraction is done even without a reduction, then with zero. It also holds if the sum
  // wraps: in 5 bits with q = 17, 16 + 16 becomes 0, and 0 - 17 becomes 15. A needless reduction
  // of 7 gives 22, which the range check shows to be too large.
  const std::uint64_t value = chain((x + y) % pow2(result.len), reduce ? q : 0, result, bits.borrow, true);
  range_check(value, bits.bound_borrows, q);
  return static_cast<std::uint32_t>(value);
}

std::uint32_t GadgetRow::mul_unit(std::uint32_t x, std::uint32_t y, const MulUnitLayout& unit, const Modulus& modulus) {
  return mul_unit_with(std::uint64_t{x} * y / modulus.q, x, y, unit, modulus);
}

std::uint32_t GadgetRow::mul_unit_with(std::uint64_t quotient, std::uint32_t x, std::uint32_t y,
                                       const MulUnitLayout& unit, const Modulus& modulus) {
  // Schoolbook multiplication, one bit of y per step: for x = 6 and y = 5 the running sum is 6, 6,
  // 30. Bits of y from `coef_bits` up are ignored, so y must fit.
  std::uint64_t product = x * (y & 1);
  set_bits(unit.mul.pp0, product);
  for (std::size_t d = 1; d < modulus.coef_bits; ++d) {
    const ColRange target = d + 1 < modulus.coef_bits ? unit.mul.sums[d - 1] : unit.product;
    product = chain(product, x * (y & pow2(d)), target, unit.mul.carries[d - 1]);
  }

  const ModReductionBits& bits = unit.reduction;
  const std::vector<NafDigit>& digits = modulus.digits;
  set_bits(unit.quotient, quotient);
  // Builds quotient * q from the signed digits of q. For q = 7 = 8 - 1 and quotient 3, it is 24 -
  // 3 = 21. The sign of the first digit is not looked at, so that digit must be positive.
  std::uint64_t multiple = quotient << digits[0].position;
  for (std::size_t k = 1; k < digits.size(); ++k) {
    const ColRange target = k + 1 < digits.size() ? bits.scratch_results[k - 1] : bits.result_bits;
    multiple = chain(multiple, quotient << digits[k].position, target, bits.scratch_carries[k - 1], digits[k].negative);
  }

  // Whatever the quotient, the remainder is chosen to make the sum come out; the range check tells
  // a wrong quotient apart. With q = 17 and product 35, quotient 2 leaves 1, while quotient 1
  // leaves 18.
  const std::uint64_t remainder = product - multiple;
  set_bits(unit.remainder, remainder);
  set_bits(bits.add_carry_bits, carries_of(multiple, remainder));
  range_check(remainder, bits.bound_borrows, modulus.q);
  return static_cast<std::uint32_t>(remainder);
}

TableWitness with_row_of(TableWitness witness, const TableWitness& other, std::size_t row) {
  for (std::size_t column = 0; column < witness.num_columns(); ++column) {
    witness.set_tower(column, row, other.tower(column, row));
  }
  return witness;
}

Statement coef_statement(std::vector<ChipletDef> chiplets, std::vector<TableWitness> witnesses,
                         const Polys& host_polys) {
  // There must be at least one host polynomial. The first sets the height, and the others need at
  // least as many coefficients.
  const std::size_t rows = host_polys.begin()->second.size();
  auto circuit = CircuitBuilder::create("Polynomials", rows).value();
  const ColRange values = circuit.columns(host_polys.size(), ColumnType::B32);
  const ColRange labels = circuit.columns(host_polys.size(), ColumnType::B16);
  const std::size_t position = circuit.column(ColumnType::B16);
  const std::size_t selector = circuit.column(ColumnType::Bit);

  DenseShape positions;
  for (std::size_t row = 0; row < rows; ++row) positions.values.push_back(TowerB256::from_integer(row));
  circuit.pin(position, std::move(positions));
  circuit.pin(selector, constant_shape(1, rows));
  // The map is ordered by label, so this loop and the one that fills the values give each
  // polynomial the same index.
  for (std::size_t i = 0; const auto& [label, poly] : host_polys) {
    circuit.pin(labels.at(i), constant_shape(label, rows));
    add_coef_endpoint(circuit, labels.at(i), position, values.at(i), selector);
    ++i;
  }
  for (ChipletDef& chiplet : chiplets) circuit.add_group(std::move(chiplet));

  Statement statement = statement_of(std::move(circuit).build().value());
  for (std::size_t i = 0; const auto& [label, poly] : host_polys) {
    for (std::size_t row = 0; row < rows; ++row) statement.witness.main.set_tower(values.at(i), row, poly.at(row));
    ++i;
  }
  // The witnesses must come in the order of the chiplets.
  statement.witness.chiplets = std::move(witnesses);
  return statement;
}

}  // namespace zorvek::test
