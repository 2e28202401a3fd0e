/*
 * Tests the circuit for modular exponentiation, from the generator of its exponential forms up to
 * a whole proof. violation_of joins a modulus, a base and a list of blocks into a witness and
 * returns the first broken rule, or an empty string. The forging tests name the root and row they
 * expect, so adding or moving roots changes the numbers here.
 */
#include "support/chiplets/modexp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "chiplets/modexp/chiplet.h"
#include "chiplets/modexp/exp_form.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

using namespace modexp;

bool generates_the_group(const TowerB128& element) {
  constexpr std::array<std::uint64_t, 9> ORDER_PRIME_FACTORS{3,     5,      17,      257,           641,
                                                             65537, 274177, 6700417, 67280421310721};
  // The factors multiply to 2^128 - 1, the order of the group, and none repeats. Leaving out p
  // raises the element to (2^128 - 1) / p, and the order is full exactly when no such power is
  // one. Zero would pass, as its powers are never one, so the search must start from a nonzero
  // element.
  return std::ranges::none_of(ORDER_PRIME_FACTORS, [&](std::uint64_t left_out) {
    B128 power = from_tower(element);
    for (const std::uint64_t prime : ORDER_PRIME_FACTORS) power = pow(power, prime == left_out ? 1 : prime);
    return power == B128::one();
  });
}

// With a smaller order, two integers could have one exponential form.
TEST(Modexp, TheGeneratorIsTheFirstCandidateOfFullOrder) {
  TowerB128 candidate{{0, 1}};
  while (!generates_the_group(candidate)) ++candidate.words[0];
  EXPECT_EQ(candidate, EXP_FORM_GENERATOR);
}

// Hosts fill these columns by number, and the fingerprint covers only the virtual ones.
TEST(Modexp, ThePhysicalColumnsAreWhereHostsExpectThem) {
  using enum ColumnType;
  const ChipletDef chiplet = modexp_chiplet_definition().value();
  // An entry is a kind, a type, a number of columns and the first column. New ranges follow each
  // other, as 2 + 128 = 130 and 130 + 64 = 194, while the ReusePassThrough entries point back at
  // columns already listed.
  const std::vector<ExpansionEntry> entries{
      {ExpansionKind::ExpandBits, B64, 2, 0},          {ExpansionKind::PassThrough, B32, 128, 2},
      {ExpansionKind::ExpandBits, B32, 64, 130},       {ExpansionKind::ExpandBits, B32, 64, 194},
      {ExpansionKind::PassThrough, B32, 128, 258},     {ExpansionKind::ExpandBits, B32, 6, 386},
      {ExpansionKind::ExpandBits, B32, 4, 392},        {ExpansionKind::ExpandBits, B64, 8, 396},
      {ExpansionKind::ExpandBits, B64, 1, 404},        {ExpansionKind::ReusePassThrough, B64, 2, 0},
      {ExpansionKind::ReusePassThrough, B32, 64, 130}, {ExpansionKind::ReusePassThrough, B32, 64, 194},
      {ExpansionKind::ReusePassThrough, B32, 6, 386},  {ExpansionKind::ControlBits, Bit, 39, 405},
      {ExpansionKind::PassThrough, B128, 3002, 444}};
  EXPECT_EQ(chiplet.virtual_expander.value().entry_list(), entries);
}

TEST(Modexp, TheKernelIsResolvedAndEqualsTheTree) {
  ChipletDef chiplet = modexp_chiplet_definition().value();
  chiplet.fixed_columns.clear();  // they need all 1024 rows
  EXPECT_EQ(roots_in_kernels(chiplet, 2), 3684);
  EXPECT_EQ(evaluate_difference(chiplet, 2), "");
}

std::string violation_of(const BigNumber& modulus, const BigNumber& base, const ModexpBlocks& blocks) {
  return first_violation(modexp_chiplet_definition().value(), modexp_witness(modulus, base, blocks));
}

// (n - 1)^2 for n = 2^2048 - 1 has the largest sums and carries; 1^2 mod 2 has no slack, and almost only zeros.
TEST(HeavyModexp, ExtremeOperandsSatisfyTheCircuit) {
  for (const BigNumber& modulus : {difference({}, {1}), BigNumber{2}}) {
    const BigNumber base = difference(modulus, {1});
    EXPECT_EQ(violation_of(modulus, base, modexp_blocks(modulus, base)), "");
  }
}

// Every other cell follows from the forged numbers, so each cheat meets just the rule that is there for it.
TEST(HeavyModexp, ForgedBlocksAreCaught) {
  const BigNumber modulus{1009};
  const BigNumber base{700};
  const ModexpBlocks honest = modexp_blocks(modulus, base);

  ModexpBlocks wrong_result = honest;
  wrong_result[0].result[0] ^= 1;
  EXPECT_EQ(violation_of(modulus, base, wrong_result), "root 3517, row 0");

  ModexpBlocks not_reduced = honest;
  // (quotient - 1) * n + (result + n) is the same number as quotient * n + result, so the product
  // still holds and what fails is the bound on the remainder.
  not_reduced.back().quotient[0] -= 1;
  not_reduced.back().result[0] += modulus[0];
  EXPECT_EQ(violation_of(modulus, base, not_reduced), "root 3682, row 1023");

  // These blocks agree with one another, but they start from 701 while the witness is given the
  // base 700.
  EXPECT_EQ(violation_of(modulus, base, modexp_blocks(modulus, {701})), "root 26, row 0");

  ModexpBlocks squared_again = honest;
  // The new block continues from the result before it and is correct by itself, so what fails is
  // the step that its position calls for.
  squared_again[RESULT_BLOCK] = modexp_blocks(modulus, honest[RESULT_BLOCK - 1].result)[0];
  EXPECT_EQ(violation_of(modulus, base, squared_again), "root 25, row 511");
}

TEST(HeavyModexp, AProofOfTheKnownResultVerifiesAndOfAnotherDoesNot) {
  Statement statement = modexp_statement(known_modexp_claim());
  statement.config = config_100_bits(true);
  EXPECT_EQ(prove_and_verify(statement), "");

  statement.config = quick_config(false);
  // The last limb of the claimed result changes in the host table alone, so the chiplet's honest
  // witness no longer supports the claim.
  statement.witness.main.set_tower(3 * LIMBS - 1, 0, known_modexp_claim().result.back() ^ 1);
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected"));
}

}  // namespace
}  // namespace zorvek::test
