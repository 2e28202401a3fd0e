// What the witnesses of both polynomial chiplets share: the bits of the gadgets, and the host's side of the bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "chiplets/pqc/coef_bus.h"
#include "chiplets/pqc/gadget_layout.h"
#include "support/chiplets/ml_kem.h"
#include "support/statement.h"

namespace zorvek::test {

using Polys = std::map<PolyLabel, Poly>;

// One row of a table that begins with packed B32 words, by its virtual columns. Every integer is a tower value.
class GadgetRow {
 public:
  GadgetRow(TableWitness& witness, std::size_t packed_words, std::size_t row)
      : witness_(witness), packed_words_(packed_words), row_(row) {}

  // Of the columns after the packed words.
  std::uint32_t get(std::size_t column) const;
  void set(std::size_t column, std::uint64_t value);

  // The low bits of `value`.
  void set_bits(ColRange run, std::uint64_t value);

  // Each of these writes what its gadget adds to the operands. Those that return the result write it too.
  void range_check(std::uint64_t value, ColRange borrows, std::uint64_t bound);
  std::uint32_t mod_add(std::uint32_t x, std::uint32_t y, ColRange result, const ModAddBits& bits, std::uint32_t q);
  std::uint32_t mul_unit(std::uint32_t x, std::uint32_t y, const MulUnitLayout& unit, const Modulus& modulus);

  // The same with the prover's choice given, be it honest or not.
  std::uint32_t mod_add_with(bool reduce, std::uint32_t x, std::uint32_t y, ColRange result, const ModAddBits& bits,
                             std::uint32_t q);
  std::uint32_t mul_unit_with(std::uint64_t quotient, std::uint32_t x, std::uint32_t y, const MulUnitLayout& unit,
                              const Modulus& modulus);

 private:
  std::uint64_t chain(std::uint64_t x, std::uint64_t y, ColRange result, ColRange carries, bool subtract = false);

  TableWitness& witness_;
  std::size_t packed_words_;
  std::size_t row_;
};

// The witness, with one of its rows taken from another: each row is still right in itself.
TableWitness with_row_of(TableWitness witness, const TableWitness& other, std::size_t row);

// A main table with one row for each position and one endpoint for each of `host_polys`, which must be the polynomials
// that the chiplets only read or only write. Column i holds the coefficients of the i-th of them by label.
Statement coef_statement(std::vector<ChipletDef> chiplets, std::vector<TableWitness> witnesses,
                         const Polys& host_polys);

}  // namespace zorvek::test
