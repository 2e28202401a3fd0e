/*
 * Tests the chiplet for number-theoretic transforms and the products and sums between them. A
 * schedule of steps, linked by polynomial labels, becomes a chiplet with pinned columns;
 * ntt_witness fills its rows from the labelled polynomials, and a statement sets that table beside
 * a host that lists the polynomials crossing the bus. The tests check refused schedules, the
 * shapes of pinned columns, single forged rows, kernels against the constraint trees, and whole
 * proofs. Expected roots and rows are given by number and move with the layout.
 */
#include "support/chiplets/ntt.h"

#include <gtest/gtest.h>

#include "chiplets/ntt/fixed_columns.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

Polys random_polys(PolyLabel last, std::size_t coefficients = 256) {
  // Seeded with the last label, so equal arguments give equal polynomials. Tests that build two
  // witnesses and compare them row by row rely on this.
  Random random(last);
  Polys polys;
  for (PolyLabel label = 1; label <= last; ++label) polys[label] = random_poly(random, coefficients);
  return polys;
}

const FixedShape& pin_of(const NttChiplet& chiplet, std::size_t column) {
  // The column must be pinned, as the result of find is used unchecked, and the chiplet must
  // outlive the returned reference.
  return PinIndex(chiplet.definition.fixed_columns).find(column)->shape;
}

FixedShape runs(std::vector<std::array<std::uint64_t, 3>> value_count_origin) {
  SegmentsShape shape;
  for (const auto& [value, count, origin] : value_count_origin) {
    // A segment is its values, their stride, the number of repeats and the first row. One value at
    // stride 1 is a plain run: {1, 512, 1792} means ones on rows 1792 to 2303.
    shape.segments.push_back({{TowerB256::from_integer(value)}, 1, count, origin});
  }
  return shape;
}

// The trees with four registers on 256 rows, which no schedule is short enough for: for polynomials of 16
// coefficients, three layers of inverse butterflies take 1 to 4, and then 5 .. 8 times 4 give 9 .. 12.
Statement short_statement() {
  NttChiplet chiplet = NttChiplet::create(ML_KEM_PARAMS, 4).value();
  chiplet.num_rows = 256;
  const NttLayout& at = chiplet.layout;
  FixedSegments segments;
  std::size_t row = 0;
  const auto add_row = [&](std::initializer_list<std::pair<std::size_t, std::size_t>> values,
                           std::initializer_list<std::size_t> flags) {
    for (const auto& [column, value] : values) segments.push_constant_run(column, row, 1, value);
    for (const std::size_t column : flags) segments.push_constant_run(column, row, 1, 1);
    ++row;
  };
  for (std::size_t label = 1, len = 2; len < 16; ++label, len *= 2) {
    // Each layer pairs j with j + len, and skipping j with the bit len set takes each pair once.
    // For len 2 that leaves j = 0, 1, 4, 5, 8, 9, 12 and 13. Three layers of 8 rows fill rows 0 to
    // 23, so the twiddle stays in range: it ends at 3328 - 97 * 23 = 1097.
    for (std::size_t j = 0; j < 16; ++j) {
      if ((j & len) != 0) continue;
      add_row({{at.poly_a, label},
               {at.poly_b, label},
               {at.poly_out, label + 1},
               {at.pos_a, j},
               {at.pos_b, j + len},
               {at.twiddle, 3328 - 97 * row}},
              {at.inverse, at.emit_a, at.emit_b, at.emit_out, at.emit_out2});
    }
  }
  for (std::size_t k = 0; k < 16; ++k) {
    // Four rows share coefficient k of polynomial 4. The first takes it from the bus, and copy_b
    // on the first three carries it to the row below; on the fourth it must be off, since the next
    // row has another k. These 64 rows end at row 87, well inside the 256.
    for (std::size_t r = 0; r < 4; ++r) {
      add_row({{at.poly_a, 5 + r},
               {at.poly_b, 4},
               {at.poly_out, 9 + r},
               {at.pos_a, k},
               {at.pos_b, k},
               {at.emit_b, r == 0},
               {at.copy_b, r < 3}},
              {at.mac, at.emit_a, at.emit_out, at.reg_enable, at.reg_write.at(r)});
    }
  }
  chiplet.definition.fixed_columns = std::move(segments).fixed_columns(ntt_pinned_columns(at));

  Polys polys = random_polys(8, 16);
  TableWitness witness = ntt_witness(chiplet, polys);
  // Polynomials 2, 3 and 4 are both written and read inside the chiplet, so the host must not list
  // them.
  for (const PolyLabel inner : {2, 3, 4}) polys.erase(inner);
  return coef_statement({chiplet.definition}, {std::move(witness)}, polys);
}

TEST(NttSchedule, RefusesWhatBreaksTheCensus) {
  const std::string lengths = "MAC needs a[output][term], one sign per term and one output per row of a";
  const struct {
    std::vector<WiringStep> steps;
    std::string message;
  } cases[] = {
      {{MacSpec{{{1}}, {}, {}, {2}}}, "MAC needs at least one output and one term"},
      {{MacSpec{{}, {1}, {0}, {}}}, "MAC needs at least one output and one term"},
      {{MacSpec{{{1}, {2}}, {3}, {0, 0}, {4, 5}}}, lengths},
      {{MacSpec{{{1}}, {3}, {0}, {4, 5}}}, lengths},
      {{MacSpec{{{1}, {2, 6}}, {3}, {0}, {4, 5}}}, lengths},
      {{MacSpec{{{1}}, {1}, {0}, {2}}}, "schedule reads a polynomial label twice"},
      {{AddStep{5, 1, 2}, AddStep{3, 4, 6}, TransformStep{5, 7, 8, true}}, "schedule reads a polynomial label twice"},
      {{AddStep{1, 2, 9}, MacSpec{{{3}}, {4}, {0}, {9}}}, "schedule writes a polynomial label twice"},
      {{AddStep{1, 2, 1}}, "step reads its own output label"},
      {{TransformStep{.input = 1, .output = 1}}, "step reads its own output label"},
  };
  for (const auto& [steps, message] : cases) {
    // The counter starts at 100, above the labels in the cases, so that labels handed out for
    // inner layers cannot cause the refusal.
    LabelCounter labels(100);
    const auto schedule = check_wiring_schedule(ML_KEM_PARAMS, steps, labels);
    ASSERT_FALSE(schedule.has_value()) << message;
    EXPECT_EQ(schedule.error().text(), protocol_error("ntt_chiplet", message).error().text());
  }
}

TEST(NttSchedule, TransformsTakeTheirInnerLabelsUpTo65535) {
  const auto schedule = [](bool inverse) {
    LabelCounter labels(65530);
    return check_wiring_schedule(ML_KEM_PARAMS, {TransformStep{{}, 1, 2, inverse}}, labels);
  };
  // Seven layers have six polynomials between them, so a forward transform that starts at 65530
  // ends exactly at the last label, 65535. An inverse needs more labels than that and runs out
  // from the same start.
  EXPECT_EQ(schedule(false).value().composite.at(0), (PolyLabels{65530, 65531, 65532, 65533, 65534, 65535}));
  EXPECT_EQ(schedule(true).error().text(),
            protocol_error("pqc_wiring", "coef bus labels exhausted: 65535 polynomials per composite").error().text());
}

TEST(NttSchedule, FixedColumnsAreShortSegments) {
  const NttChiplet chiplet =
      ntt_chiplet({TransformStep{.input = 1, .output = 2}, TransformStep{.input = 3, .output = 4},
                   MacSpec{{{5}}, {6}, {0}, {7}}, MacSpec{{{8}}, {9}, {0}, {10}}});
  const NttLayout& at = chiplet.layout;
  const std::vector<Segment>& twiddles = std::get<SegmentsShape>(pin_of(chiplet, at.twiddle)).segments;
  // Both transforms take 7 * 128 = 896 rows with the same twiddles, hence one segment repeated
  // twice. The two products follow on 256 rows each from row 1792. Their last rows, 2047 and 2303,
  // have no reg_enable, so no register is carried out of a product.
  ASSERT_EQ(twiddles.size(), 1U);
  EXPECT_EQ(twiddles[0].stride, 896U);
  EXPECT_EQ(twiddles[0].count, 2U);
  EXPECT_EQ(pin_of(chiplet, at.mac), runs({{1, 512, 1792}}));
  EXPECT_EQ(pin_of(chiplet, at.reg_enable), runs({{1, 255, 1792}, {1, 255, 2048}}));
  EXPECT_EQ(pin_of(chiplet, at.inverse), FixedShape(SparseShape{}));
}

// An honest witness would not notice if the selectors of these rules were never set.
TEST(NttChiplet, RowsCannotChangeTheSharedFactorOrTheAccumulator) {
  const NttChiplet chiplet = ntt_chiplet({MacSpec{{{1}, {2}}, {3}, {0}, {4, 5}}});
  const auto witness_with_another = [&](PolyLabel label) {
    Polys polys = random_polys(3);
    // The remainder keeps the changed coefficient in range, so that no range check fails before
    // the rule under test.
    if (label != 0) polys[label][7] = (polys[label][7] + 1) % 3329;
    return ntt_witness(chiplet, polys);
  };
  // Rows 14 and 15 have coefficient 7. Root 775 is "ntt_copy", and 776 "ntt_register" of the first output.
  const TableWitness honest = witness_with_another(0);
  EXPECT_EQ(first_violation(chiplet.definition, with_row_of(honest, witness_with_another(3), 15)), "root 775, row 14");
  EXPECT_EQ(first_violation(chiplet.definition, with_row_of(honest, witness_with_another(1), 15)), "root 776, row 14");
}

TEST(NttChiplet, AnInverseTransformWithoutAnAddendTakesNone) {
  const NttChiplet chiplet = ntt_chiplet({TransformStep{{}, 1, 3, true}});
  Polys polys = random_polys(2);
  // The witness is honest for a transform that adds polynomial 2. Refilling the pinned columns
  // turns it into rows of the chiplet without an addend, where the leftover addend is what breaks.
  // The butterflies end at row 895, so row 896 is the first that could use one.
  TableWitness witness = ntt_witness(ntt_chiplet({TransformStep{2, 1, 3, true}}), polys);
  fill_pinned_columns(chiplet.definition, witness);
  EXPECT_EQ(first_violation(chiplet.definition, witness), "root 772, row 896");  // "ntt_scale_zero"
}

TEST(NttChiplet, KernelsEqualTheTrees) {
  // The height is 256 rows for each output rounded up to a power of two: 6 * 256 = 1536 gives
  // 2048. The roots grow by one for each output, its register rule, starting at root 776.
  for (const auto& [count, rows] : {std::pair(0U, 1U), {4, 1024}, {6, 2048}, {8, 2048}}) {
    const NttChiplet chiplet = NttChiplet::create(ML_KEM_PARAMS, count).value();
    EXPECT_EQ(chiplet.num_rows, rows);
    EXPECT_EQ(roots_in_kernels(chiplet.definition, 4), 776 + count);
    EXPECT_EQ(evaluate_difference(chiplet.definition, 4), "") << count;
  }
}

// The smallest tables, and one of several blocks in each round.
TEST(NttChiplet, TransformsEqualTheTrees) {
  for (const auto& [count, rows] : {std::pair(0U, 4U), {8, 16}, {4, 512}}) {
    ChipletDef chiplet = ntt_chiplet_definition(count).value();
    chiplet.fixed_columns.clear();
    for (const std::size_t round : {0U, 1U}) EXPECT_EQ(transform_difference(chiplet, rows, round), "") << rows;
  }
}

TEST(NttChiplet, ProvesAForwardTransformAndNoOther) {
  Statement statement = forward_transform_statement();
  EXPECT_EQ(prove_and_verify(statement), "");
  TableWitness& host = statement.witness.main;
  // Adding one changes a single host cell, while the chiplet still holds the true transform.
  host.set_tower(1, 200, host.tower(1, 200) + TowerB256::one());
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected: "));
}

TEST(NttChiplet, ProvesAnInverseTransformInZeroKnowledge) {
  const Polys in = random_polys(1);
  Statement statement = ntt_statement(ntt_chiplet({TransformStep{{}, 1, 2, true}}), in, {{2, inverse_ntt(in.at(1))}});
  statement.config = quick_config(true);
  EXPECT_EQ(prove_and_verify(statement), "");
}

TEST(HeavyNttChiplet, ProvesEveryKindOfStepInOneSchedule) {
  const Polys in = random_polys(10);
  const NttChiplet chiplet = ntt_chiplet({
      MacSpec{{{1, 2}, {3, 4}}, {5, 6}, {0, 1}, {11, 12}},
      TransformStep{.addend = 7, .input = 11, .output = 13, .inverse = true},
      TransformStep{.addend = 8, .input = 12, .output = 14, .inverse = true, .subtract = true},
      AddStep{13, 9, 15},
      AddStep{14, 10, 16},
      TransformStep{.input = 15, .output = 17},
      TransformStep{.input = 16, .output = 18},
  });
  const auto mac = [&](PolyLabel first, PolyLabel second) {
    return inverse_ntt(
        poly_difference(pointwise_product(in.at(first), in.at(5)), pointwise_product(in.at(second), in.at(6))));
  };
  const Polys out{{17, ntt(poly_sum(poly_sum(in.at(7), mac(1, 2)), in.at(9)))},
                  {18, ntt(poly_sum(poly_difference(in.at(8), mac(3, 4)), in.at(10)))}};
  EXPECT_EQ(prove_and_verify(ntt_statement(chiplet, in, out)), "");
}

TEST(NttChiplet, KernelLeavesTheProofAsItIsAt256Rows) {
  const Statement statement = short_statement();
  EXPECT_EQ(kernel_proof_difference(statement), "");
  EXPECT_EQ(prove_and_verify(statement), "");
}

TEST(HeavyNttChiplet, KernelLeavesTheProofAsItIsAt1024Rows) {
  const Polys in = random_polys(5);
  Polys out;
  for (PolyLabel r = 1; r <= 4; ++r) out[r + 5] = pointwise_product(in.at(r), in.at(5));
  const Statement statement = ntt_statement(NttChiplet::create(ML_KEM_PARAMS, 4).value(), in, out);
  EXPECT_EQ(kernel_proof_difference(statement), "");
  EXPECT_EQ(prove_and_verify(statement), "");

  // Inside a table of degree 4 this height has no skip, and so reaches the transforms.
  EXPECT_EQ(
      kernel_proof_difference(inline_statement(statement.program.chiplet_defs[0], statement.witness.chiplets[0], 4)),
      "");
}

}  // namespace
}  // namespace zorvek::test
