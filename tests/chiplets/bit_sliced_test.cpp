/*
 * Compares the bit-sliced kernel with a plain sum over the lowered terms, on constraints that mix
 * bits and field values, and checks which rounds the kernel declines. `MixedRound` declares the
 * table, draws a witness, lowers the constraints, binds the kernel and moves the sources to the
 * wanted round. Kernel and `sum_of_terms` then work from the same sources and weights, so their
 * sums must agree.
 */
#include "chiplets/bit_sliced.h"

#include <gtest/gtest.h>

#include "platform/worker_pool.h"
#include "support/chiplets/chiplet_checks.h"

namespace zorvek {
namespace {

// Bits and field values meet in every way that a text can make them.
struct MixedText {
  std::size_t bits;  // 64 of them
  std::size_t word;  // a B32 column
  std::size_t flag;  // a Bit column
  Constant constant{0xABCDEF};

  // Runs with `TreeAlgebra` in `declare` to record the constraints, and is handed to the kernel as
  // the same object, so both sides follow one text.
  template <RowAlgebra A>
  void constraints(A& a) const {
    const Bits<A, 64> x = cells<64>(a, bits);
    const auto by_flag = a.gate(a.next(flag));
    const auto by_bits = a.gate(x[0] + x[63]);
    // More roots than are weighed one bit at a time.
    for (std::size_t i = 0; i < 128; ++i) a.emit(x[i % 64] * (x[i / 2] + a.one()) * x[i / 3] + a.next(bits + i % 64));
    a.emit(x[1] * x[2] * (x[3] * x[4]) + a.zero());
    a.emit(a.cell(flag) * x[5] + a.scale(x[6], constant) + a.constant(constant));
    a.emit(sum(a, x[7], a.cell(word), x[8] * x[9]));
    a.emit(a.next(word) + a.pack(std::array{x[10], a.cell(flag), x[11] * x[12]}));
    a.emit_when(by_flag, x[13] * x[14] + x[15]);
    a.emit_when(by_flag, a.cell(word) * x[16]);
    a.emit_when(by_bits, x[17] + a.one());
  }
};

// A table of `MixedText` with a random witness, after some rounds.
struct MixedRound {
  MixedRound(ColumnType word_type, std::size_t num_rows, std::size_t round)
      : table(declare(word_type, num_rows)),
        witness(test::random_witness(table, num_rows, random)),
        lowered(test::LoweredTable(table, witness, random).lowered),
        kernel(bind_kernel<BitSlicedKernel<MixedText, 2>>({&lowered.leaf_index, 0, lowered.constraints}, text)),
        sources(lowered.sources, lowered.num_vars) {
    // Every bind halves the rows. With 16 pairs in round 1 the table starts with 2 * 16 << 1 = 64
    // rows, and one bind leaves 32, which are the 16 pairs.
    for (std::size_t i = 0; i < round; ++i) sources.bind(random.b256());
  }

  TableDef declare(ColumnType word_type, std::size_t num_rows) {
    CircuitBuilder circuit = CircuitBuilder::create("Mixed", num_rows).value();
    // Takes as many columns as give 64 bits: two of `B32`, one of `B64`, eight of `B8`.
    // `virtual_start` is where those bits begin.
    text.bits = circuit.packed(64 / column_type_bits(word_type), word_type).virtual_start;
    text.word = circuit.column(ColumnType::B32);
    text.flag = circuit.column(ColumnType::Bit);
    TreeAlgebra tree(circuit);
    text.constraints(tree);
    return std::move(circuit).build().value().table;
  }

  test::Random random;
  // Must be declared before `table`: `declare` writes the column places here while `table` is
  // initialised, and a later `text{}` would reset them. `random` comes first for a like reason, as
  // the witness draws from it.
  MixedText text{};
  TableDef table;
  test::TableWitness witness;
  LoweredConstraints lowered;
  std::unique_ptr<InlineKernel> kernel;
  RoundSources sources;
};

constexpr std::size_t POINTS = 5;

std::vector<B256> sum_of_terms(const MixedRound& round, std::span<const B256> pair_weights) {
  const RoundSources& sources = round.sources;
  std::vector<B256> sums(POINTS, B256::zero());
  std::vector<B256> values(sources.size(), B256::one());  // the equality indicator stays 1
  for (std::size_t pair = 0; pair < pair_weights.size(); ++pair) {
    for (std::size_t j = 0; j < POINTS; ++j) {
      for (SourceIndex s = EQ_SOURCE + 1; s < sources.size(); ++s) {
        if (const auto* linear = std::get_if<LinearSource>(&sources[s])) {
          // Reads the values already set for this pair and point, so a linear source must come
          // after the sources it refers to.
          values[s] = linear_value(*linear, values);
        } else {
          const B256 even = sources.value_at(s, 2 * pair);
          // The line through the even row at 0 and the odd row at 1. In characteristic 2 a
          // difference is a sum, so even + 1 * (even + odd) = odd.
          values[s] = even + round_points()[j] * (even + sources.value_at(s, 2 * pair + 1));
        }
      }
      sums[j] += pair_weights[pair] * composite_value(round.lowered.terms, values);
    }
  }
  return sums;
}

TEST(BitSlicedKernel, TransformEqualsTheLoweredTerms) {
  WorkerPool pool(3);
  for (const std::size_t bound : {0, 1}) {
    for (const std::size_t pairs : {1, 16, 128}) {
      MixedRound round(pairs == 16 ? ColumnType::B64 : ColumnType::B32, 2 * pairs << bound, bound);
      ASSERT_TRUE(round.kernel->matches(round.sources));
      const std::vector<B256> weights = round.random.vector<B256>(pairs);
      const std::vector<B256> expected = sum_of_terms(round, weights);
      std::vector<B256> sums(POINTS, B256::zero());
      const auto transform = [&] {
        round.kernel->transform({.sources = round.sources, .pair_weights = weights}, sums);
      };
      transform();  // one state for all blocks
      EXPECT_EQ(sums, expected) << pairs << " pairs in round " << bound;
      pool.run(transform);
      // `transform` adds to `sums`, which still hold the first result. Adding equal values in
      // characteristic 2 gives zero, so zeros here mean that the pool's run gave the same sums.
      EXPECT_EQ(sums, std::vector(POINTS, B256::zero())) << pairs << " pairs in round " << bound << ", in parallel";
    }
  }
}

TEST(BitSlicedKernel, DeclinesLaterRoundsAndNarrowWords) {
  // The test above has `B32` accepted in rounds 0 and 1, so the first case fails by its round and
  // the other two by their storage.
  for (const auto& [type, bound] : {std::pair{ColumnType::B32, 2}, {ColumnType::B8, 0}, {ColumnType::B16, 1}}) {
    const MixedRound round(type, 16, bound);
    EXPECT_FALSE(round.kernel->matches(round.sources)) << column_type_bits(type) << " bits in round " << bound;
  }
}

}  // namespace
}  // namespace zorvek
