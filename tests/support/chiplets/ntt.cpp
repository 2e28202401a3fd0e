/*
 * Fills the NTT chiplet's table by replaying its schedule: the pinned columns of each row say
 * which polynomials and registers to read, which arithmetic to do and where the results go.
 * `ntt_witness` carries the registers and the polynomials from row to row, so rows must be filled
 * from first to last, as a later one may read what an earlier one wrote. The statements set such a
 * witness against a host table that holds the claimed outputs.
 */
#include "support/chiplets/ntt.h"

#include <algorithm>
#include <utility>

#include "support/chiplets/pinned_columns.h"

namespace zorvek::test {
namespace {

// Fills in the gadgets for the accumulator or first input a, the second input b and the first factor x, and the
// outputs.
void write_arithmetic(GadgetRow& row, const NttLayout& layout, std::uint32_t a, std::uint32_t b, std::uint32_t x) {
  const std::uint32_t q = layout.modulus.q;
  const bool inverse = row.get(layout.inverse) != 0;
  // Forward, x multiplies b ahead of the sum and the difference; inverse, x multiplies a - b.
  // Adding q first keeps the unsigned difference from wrapping.
  const std::uint32_t y = inverse ? (a + q - b) % q : b;
  const std::uint32_t remainder = row.mul_unit(x, y, layout.mul_unit, layout.modulus);
  const std::uint32_t t = inverse ? b : remainder;
  const std::uint32_t sum = row.mod_add(a, t, layout.sum_bits, layout.sum_add, q);
  const std::uint32_t diff = (a + q - t) % q;
  // The difference is shown by an addition, diff + t = a modulo q. With q = 17, a = 3 and t = 5,
  // diff is 15, and 15 + 5 = 20 reduces to 3.
  row.mod_add(diff, t, layout.coef_a_bits, layout.diff_add, q);
  row.range_check(diff, layout.diff_bound_bits, q);

  row.set_bits(layout.coef_b_bits, b);
  row.set_bits(layout.mul_x_bits, x);
  row.set_bits(layout.mul_y_bits, y);
  row.set_bits(layout.addend_bits, t);
  row.set_bits(layout.diff_bits, diff);
  row.set(layout.coef_out, row.get(layout.subtract) != 0 ? diff : sum);
  row.set(layout.coef_out2, inverse ? remainder : diff);
}

void write_row(GadgetRow row, const NttLayout& layout, Polys& polys, std::vector<std::uint32_t>& registers) {
  // Label 0 means no polynomial and reads as zero. Any other label or position must exist, or `at`
  // throws.
  const auto read = [&](std::size_t label, std::size_t position) {
    return row.get(label) == 0 ? 0 : polys.at(row.get(label)).at(row.get(position));
  };
  const auto write = [&](std::size_t emit, std::size_t position, std::size_t value) {
    if (row.get(emit) == 0) return;
    Poly& poly = polys[row.get(layout.poly_out)];
    // Grows the polynomial with zeros where needed, so its positions may be written in any order.
    poly.resize(std::max<std::size_t>(poly.size(), row.get(position) + 1));
    poly[row.get(position)] = row.get(value);
  };

  const std::uint32_t coef_a = read(layout.poly_a, layout.pos_a);
  const std::uint32_t coef_b = read(layout.poly_b, layout.pos_b);
  row.set(layout.coef_a, coef_a);
  row.set(layout.coef_b, coef_b);
  std::uint32_t accumulator = 0;
  for (std::size_t j = 0; j < registers.size(); ++j) {
    // The columns show the registers as they stand before this row's writes.
    row.set(layout.registers.at(j), registers[j]);
    if (row.get(layout.reg_read.at(j)) != 0) accumulator = registers[j];
  }

  const bool mac = row.get(layout.mac) != 0;
  // With `inverse` unset, a `mac` row gives accumulator + coef_a * coef_b, or the accumulator less
  // the product if `subtract` is set.
  write_arithmetic(row, layout, mac ? accumulator : coef_a, coef_b, mac ? coef_a : row.get(layout.twiddle));
  write(layout.emit_out, layout.pos_a, layout.coef_out);
  write(layout.emit_out2, layout.pos_b, layout.coef_out2);

  for (std::size_t j = 0; j < registers.size(); ++j) {
    if (row.get(layout.reg_write.at(j)) != 0) registers[j] = row.get(layout.coef_out);
    // Comes after the write, so a row without `reg_enable` hands on zeros even if it wrote a
    // register.
    if (row.get(layout.reg_enable) == 0) registers[j] = 0;
  }
}

}  // namespace

NttChiplet ntt_chiplet(std::vector<WiringStep> steps) {
  LabelCounter labels(1000);
  return NttChiplet::create(check_wiring_schedule(ML_KEM_PARAMS, std::move(steps), labels).value()).value();
}

TableWitness ntt_witness(const NttChiplet& chiplet, Polys& polys) {
  TableWitness witness = pinned_witness(chiplet.definition, chiplet.num_rows);
  std::vector<std::uint32_t> registers(chiplet.layout.registers.len);
  for (std::size_t row = 0; row < chiplet.num_rows; ++row) {
    write_row({witness, chiplet.layout.packed_words(), row}, chiplet.layout, polys, registers);
  }
  return witness;
}

Statement ntt_statement(const NttChiplet& chiplet, const Polys& inputs, const Polys& outputs) {
  // The chiplet works on its own copy, which takes the intermediate polynomials; the host sees
  // just the inputs and the claims.
  Polys computed = inputs;
  Polys host = inputs;
  host.insert(outputs.begin(), outputs.end());
  return coef_statement({chiplet.definition}, {ntt_witness(chiplet, computed)}, host);
}

Statement forward_transform_statement(std::size_t count) {
  Random random(1);
  std::vector<WiringStep> steps;
  Polys inputs;
  Polys outputs;
  for (std::size_t i = 1; i <= count; ++i) {
    // Inputs start at label 1 because 0 means none. With count = 2 they are 1 and 2, and the
    // outputs are 3 and 4.
    const TransformStep step{.input = static_cast<PolyLabel>(i), .output = static_cast<PolyLabel>(count + i)};
    steps.emplace_back(step);
    inputs[step.input] = random_poly(random);
    outputs[step.output] = ntt(inputs[step.input]);
  }
  return ntt_statement(ntt_chiplet(std::move(steps)), inputs, outputs);
}

}  // namespace zorvek::test
