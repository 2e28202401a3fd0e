#include "prover/phase_plan.h"

#include <gtest/gtest.h>

#include "program/fixtures.h"
#include "program/program_checks.h"
#include "support/statement.h"

namespace zorvek::test {
namespace {

// One column of 2^num_vars rows, a constraint of degree 2, and one endpoint with a key of one column.
Program one_bus_program(std::size_t num_vars, BusKind kind) {
  Program program{.main = plain_table({ColumnType::B128}), .num_rows = pow2(num_vars)};
  ConstraintAst& ast = program.main.constraint_ast;
  ast.add_root(ast.mul(ast.cell(0), ast.cell(0)));
  program.main.permutation_checks = {{"bus", {.sources = {{ColumnKey{0}}}, .kind = kind}}};
  return program;
}

// The pool is planned for `config`; the phases must reach `required` bits.
Result<PhasePlan> plan_of(const Program& program, ProverConfig config, std::uint64_t required = 0) {
  const std::size_t num_vars = ceil_log2(program.num_rows);
  const auto tables = ZORVEK_TRY(check_program(program, program.instance(), config, num_vars, {}));
  std::vector<PoolInput> inputs;
  inputs.push_back(
      {ZORVEK_TRY(prepare_table_expansion(program.main, tables[0].profile, config.zero_knowledge)), num_vars});
  const FoldPool pool = ZORVEK_TRY(FoldPool::build(std::move(inputs), config));
  const std::array shapes{TableShape::of(tables[0].profile, pool.tables[0].expansion, num_vars)};
  config.min_security_bits = required;
  return plan_phases(config, pool, program, shapes);
}

TEST(PhasePlan, CountsTheChallengesThatBreakEachPhase) {
  const PhasePlan plan = plan_of(one_bus_program(10, BusKind::Permutation), config_100_bits(false)).value();
  EXPECT_EQ(plan.bus_draw_bits, 256 - 11);       // two key elements on 2^10 rows
  EXPECT_EQ(plan.skip_round_bits, 256 - 7);      // m 2^k = 3 * 32
  EXPECT_EQ(plan.zerocheck_draw_bits, 256 - 4);  // a root, two powers for the unit, ten coordinates
  EXPECT_EQ(plan.sumcheck_round_bits, 256 - 2);
  EXPECT_EQ(plan.eval_sumcheck_round_bits, 256 - 1);
  EXPECT_EQ(plan.outer_bits, std::nullopt);

  // A Lookup bus adds its ten coordinates to 2^11.
  EXPECT_EQ(plan_of(one_bus_program(10, BusKind::Lookup), config_100_bits(false))->bus_draw_bits, 256 - 12);

  const PhasePlan small = plan_of(one_bus_program(8, BusKind::Permutation), config_100_bits(true)).value();
  EXPECT_EQ(small.skip_round_bits, std::nullopt);
  EXPECT_GE(small.outer_bits, 100U);
}

TEST(PhasePlan, TheJohnsonRegimeMultipliesEveryCountByTheListSize) {
  const PhasePlan plan = plan_of(one_bus_program(10, BusKind::Permutation), johnson_config(false)).value();
  EXPECT_EQ(plan.bus_draw_bits, 256 - 19);  // 129 * 2^11
  EXPECT_EQ(plan.eval_sumcheck_round_bits, 256 - 9);
}

TEST(PhasePlan, RefusesTheFirstPhaseThatFallsShort) {
  const Program program = one_bus_program(10, BusKind::Permutation);
  EXPECT_TRUE(ends_in(plan_of(program, config_100_bits(false), 245), ACCEPTED));
  EXPECT_TRUE(ends_in(plan_of(program, config_100_bits(false), 246), "(bus draw): estimated 245 bits, but 246"));
  EXPECT_TRUE(ends_in(plan_of(program, config_100_bits(false), 250), "(skip round): estimated 249 bits, but 250"));
}

}  // namespace
}  // namespace zorvek::test
