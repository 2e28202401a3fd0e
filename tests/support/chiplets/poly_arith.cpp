/*
 * Computes sums of products of degree-one residues, one term per row, and records the gadget bits
 * for each step. Pinned columns choose the operands, the starting accumulator and the registers
 * that take the result, so the rows must be filled in order. `product_statement` works out the
 * outputs separately with whole-polynomial arithmetic and gives those to the host, so the two
 * calculations have to agree.
 */
#include "support/chiplets/poly_arith.h"

#include <array>
#include <vector>

#include "support/chiplets/pinned_columns.h"

namespace zorvek::test {
namespace {

using Pair = std::array<std::uint32_t, 2>;

// acc + a * b modulo X^2 - gamma.
Pair write_arithmetic(GadgetRow& row, const PolyArithLayout& layout, Pair a, Pair b, Pair acc) {
  // The unit index picks the columns a product is written to, so it must match the place of that
  // product in the layout.
  const auto mul = [&](std::size_t unit, std::uint32_t x, std::uint32_t y) {
    return row.mul_unit(x, y, layout.products[unit], layout.modulus);
  };
  const auto add = [&](std::size_t unit, std::uint32_t x, std::uint32_t y) {
    return row.mod_add(x, y, layout.mod_adds[unit].result_bits, layout.mod_adds[unit].bits, layout.modulus.q);
  };
  const std::uint32_t gamma = row.get(layout.gamma);
  // X^2 is replaced by gamma, hence the extra product in the even part. With a = (1, 2), b = (3,
  // 4), gamma = 17 and acc = 0, the result is (3 + 8 * 17, 4 + 6) = (139, 10), given a q above
  // 139.
  const Pair out{add(1, add(0, acc[0], mul(0, a[0], b[0])), mul(2, mul(1, a[1], b[1]), gamma)),
                 add(3, add(2, acc[1], mul(3, a[0], b[1])), mul(4, a[1], b[0]))};

  // The order must be that of `packed_values`, which pairs each run of bits with the column that
  // holds the same value whole.
  const std::array values{a[0], a[1], b[0], b[1], acc[0], acc[1], gamma, out[0], out[1]};
  for (std::size_t i = 0; const auto& [bits, word] : layout.packed_values()) {
    row.set_bits(bits, values[i]);
    row.set(word, values[i++]);
  }
  return out;
}

void write_row(GadgetRow row, const PolyArithLayout& layout, const Polys& polys, std::vector<Pair>& registers) {
  // An inactive row keeps its unpinned columns at zero and leaves the registers as they are.
  if (row.get(layout.active) == 0) return;
  const auto read = [&](std::size_t label) {
    const Poly& poly = polys.at(row.get(label));
    return Pair{poly.at(row.get(layout.pos_even)), poly.at(row.get(layout.pos_odd))};
  };

  // The seed is looked up just on such a row, since `at` throws for a label that has no
  // polynomial.
  Pair acc = row.get(layout.first_term) != 0 ? read(layout.seed_label) : Pair{};
  for (std::size_t o = 0; o < registers.size(); ++o) {
    // Stored before the update below, so each row shows what the previous ones left.
    row.set(layout.reg0.at(o), registers[o][0]);
    row.set(layout.reg1.at(o), registers[o][1]);
    if (row.get(layout.acc_sel.at(o)) != 0) acc = registers[o];
  }
  acc = write_arithmetic(row, layout, read(layout.m_label), read(layout.term_label), acc);
  for (std::size_t o = 0; o < registers.size(); ++o) {
    if (row.get(layout.out_sel.at(o)) != 0) registers[o] = acc;
  }
}

}  // namespace

TableWitness poly_arith_witness(const PolyArithChiplet& chiplet, const Polys& polys) {
  TableWitness witness = pinned_witness(chiplet.definition, chiplet.num_rows);
  std::vector<Pair> registers(chiplet.layout.output_count());
  for (std::size_t row = 0; row < chiplet.num_rows; ++row) {
    write_row({witness, chiplet.layout.packed_words(), row}, chiplet.layout, polys, registers);
  }
  return witness;
}

Statement product_statement(const ProductSpec& spec) {
  Random random(1);
  Polys polys;
  for (const PolyLabel label : spec.input_labels()) polys[label] = random_poly(random);
  for (std::size_t o = 0; o < spec.outputs.size(); ++o) {
    // Without seeds the sum starts from 256 zero coefficients.
    Poly sum = spec.seeds ? polys[(*spec.seeds)[o]] : Poly(256);
    for (std::size_t t = 0; t < spec.terms.size(); ++t) {
      sum = poly_sum(sum, multiply_ntts(polys[spec.m[o][t]], polys[spec.terms[t]]));
    }
    polys[spec.outputs[o]] = sum;
  }
  // A copy is the same polynomial as its term under a second label.
  for (std::size_t t = 0; spec.copies && t < spec.terms.size(); ++t) polys[(*spec.copies)[t]] = polys[spec.terms[t]];

  const PolyArithChiplet chiplet = PolyArithChiplet::create(spec).value();
  return coef_statement({chiplet.definition}, {poly_arith_witness(chiplet, polys)}, polys);
}

Statement product_statement(std::size_t count, bool with_copy) {
  return product_statement(common_term_product(count, with_copy).value());
}

}  // namespace zorvek::test
