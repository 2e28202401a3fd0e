// The evaluation batch against a textbook sumcheck over whole polynomials.
#include "claims/eval_batch.h"

#include <gtest/gtest.h>

#include <atomic>

#include "claims/committed_tables.h"
#include "field/sequences.h"
#include "platform/worker_pool.h"
#include "poly/eq_table.h"
#include "poly/interpolation.h"
#include "support/statement.h"

namespace zorvek {
namespace {

using test::CommittedTables;
using test::TableRecipe;

// sum_l eq(rmix, l) (lane l of the value).
class PlainMix {
 public:
  // The images stay empty for B128, and the mix then returns its argument as it is.
  PlainMix(ColumnType type, std::span<const TowerB256> rmix) {
    if (type == ColumnType::B128) return;
    const std::size_t bits = column_type_bits(type);
    // A narrower type needs more lanes and so more challenges: B32 has 256 / 32 = 8 lanes and uses
    // 3, B8 has 32 and uses 5, and single bits have 256 and use 8.
    const std::vector<B256> point = from_tower(rmix.first(log2_exact(256 / bits)));
    // Bit i belongs to lane i / bits, at place i % bits in it. For B32, bit 37 is bit 5 of lane 1,
    // so its image is that basis element times the weight of lane 1.
    for (std::size_t i = 0; i < 256; ++i) images_.push_back(eq_at_row(point, i / bits) * TOWER_TO_POLYNOMIAL[i % bits]);
  }

  // The mix is linear over bits, so the result is the sum of the images of the bits that are set.
  B256 operator()(const B256& value) const {
    if (images_.empty()) return value;
    const TowerB256 coordinates = to_tower(value);
    B256 sum = B256::zero();
    for (std::size_t i = 0; i < 256; ++i) sum += coordinates.bit(i) ? images_[i] : B256::zero();
    return sum;
  }

 private:
  std::vector<B256> images_;  // of the tower bits
};

// Binds the lowest variable, the one that tells neighbours 2i and 2i + 1 apart. Subtraction equals
// addition in this field, so x = 0 gives the even entry and x = 1 the odd one. The table must have
// at least two entries.
std::vector<B256> bound(const std::vector<B256>& table, const B256& x) {
  std::vector<B256> half(table.size() / 2);
  for (std::size_t i = 0; i < half.size(); ++i) half[i] = table[2 * i] + x * (table[2 * i] + table[2 * i + 1]);
  return half;
}

// Keeps a dense weight vector and a dense value vector for each committed polynomial and runs the
// sumcheck over the sum of their products. The constructor draws the batching challenges and
// builds the weights together with the claimed sum. prove then consumes that state round by round,
// so an instance can prove once.
class TextbookBatch {
 public:
  TextbookBatch(const CommittedTables& committed, std::span<const TableProof> proofs, Transcript& transcript)
      : committed_(committed), pool_(committed.pool), transcript_(transcript) {
    // The labels and their order must match the tested prover's. One difference here would change
    // the later challenges and make the comparison fail.
    transcript.absorb_bytes("eval_batch_start", std::string_view());
    batch_.eta = transcript.challenge_element("eval_eta");
    batch_.rho = transcript.challenge_elements("eval_rho", pool_.max_log_width);
    // One narrow table is enough for the draw, and the challenges are then shared by all tables.
    // Eight are needed because single bits have 2^8 lanes in a 256-bit value.
    bool narrow = false;
    for (const PoolTable& table : pool_.tables) narrow = narrow || has_narrow_columns(table.expansion);
    while (narrow && batch_.rmix.size() < 8) batch_.rmix.push_back(transcript.challenge("eval_rmix"));

    // All polynomials must exist before the tables are added, because add_table adds its weights
    // to them by index.
    for (std::size_t p = 0; p < pool_.extra_noise_blocks.size(); ++p) add_polynomial(committed.sources[p]);
    for (std::size_t t = 0; t < proofs.size(); ++t) add_table(t, proofs[t].claimed_values);
  }

  // The sum that a verifier derives from the claimed values, and the one that the polynomials have.
  B256 claimed_sum() const { return claim_; }
  // Uses the present vectors, so after the last round it gives the sum at the bound point.
  B256 true_sum() const {
    B256 sum = B256::zero();
    for (const Polynomial& p : polynomials_) sum += dot_product(p.weights, p.values);
    return sum;
  }

  // `pad` is empty or has two entries a round.
  EvalBatch prove(std::span<const B256> pad) {
    for (std::size_t round = 0; round < pool_.plan.largest_vars; ++round) {
      std::vector<B256> values;
      // The round polynomial has degree two, a product of two factors that are linear in the bound
      // variable, so three values determine it.
      for (const B256& x : round_points(3)) values.push_back(round_value(round, x));
      // The values at the second and third points are hidden by one pad entry each. The first is
      // derived so that the first two add up to the current claim, as the verifier expects, even
      // if that claim is masked and not the true sum.
      if (!pad.empty())
        values = {claim_ + values[1] + pad[2 * round], values[1] + pad[2 * round], values[2] + pad[2 * round + 1]};
      transcript_.absorb_elements("round_poly", std::span<const B256>(values));
      // The message omits the first value, which the claim and the second value determine. The
      // transcript has absorbed all three.
      batch_.round_messages.push_back({to_tower(values[1]), to_tower(values[2])});
      const B256 r = batch_.point.emplace_back(transcript_.challenge_element("challenge_r"));
      // The next claim is the interpolated polynomial at the challenge. With a pad the
      // interpolated values are the masked ones, so the claim drifts from the true sum.
      claim_ = interpolate_round_poly(values, r);
      for (Polynomial& p : polynomials_) p = bind(p, round, r);
    }
    // The sum over the polynomials is unmasked, while the value below comes from the claim.
    // Without a pad and with honest claims the two are equal.
    batch_.final_sum = true_sum();
    batch_.final_val = to_tower(claim_);
    transcript_.absorb_element("final_val", batch_.final_val);
    // By now each polynomial is bound in all its variables and has one value left.
    for (const Polynomial& p : polynomials_) batch_.master_evals.push_back(to_tower(p.values.at(0)));
    transcript_.absorb_elements("eval_masters", batch_.master_evals);

    // A polynomial with its variables of the first fold round free, and the others at the point.
    const EqTable suffix = eq_table(std::span(batch_.point).subspan(pool_.plan.fold_arity_log));
    for (std::size_t p = 0; p < polynomials_.size(); ++p) {
      const std::vector<B256> words = words_of(committed_.sources[p]);
      // The low bits of a word's index stay free and the high bits select a suffix weight. With
      // 256 words and 64 suffix weights the vector has 4 entries, and word 13 goes to entry 1 with
      // weight suffix[3]. A polynomial with fewer variables gets a shorter vector, and it must
      // have at least as many words as there are weights.
      std::vector<B256>& vector = batch_.fold_vectors.emplace_back(words.size() / suffix.size());
      for (std::size_t i = 0; i < words.size(); ++i) vector[i % vector.size()] += suffix[i / vector.size()] * words[i];
    }
    return batch_;
  }

 private:
  // Polynomials are aligned at their last variables. A smaller one waits out pad_rounds rounds
  // before its own first variable is bound, so all of them finish in the same round.
  struct Polynomial {
    std::size_t pad_rounds;
    std::vector<B256> weights;  // U
    std::vector<B256> values;   // V
  };

  static std::vector<B256> words_of(const ColumnSourceSet& set) {
    std::vector<B128> words(pow2(set.num_vars()));
    set.fill_words(0, std::span(words));
    std::vector<B256> lifted(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) lifted[i] = B256(words[i]);
    return lifted;
  }

  void add_polynomial(const ColumnSourceSet& set) {
    // The weights start at zero because several units, also from different tables, may add to the
    // same polynomial.
    polynomials_.push_back(
        {pool_.plan.largest_vars - set.num_vars(), std::vector<B256>(pow2(set.num_vars())), words_of(set)});
  }

  void add_table(std::size_t t, std::span<const B256> claimed) {
    const ExpansionTable& expansion = pool_.tables[t].expansion;
    const UnitWeights weights = pool_.unit_weights(t, batch_.eta, batch_.rho).value();
    const std::size_t rows = pow2(pool_.tables[t].num_vars);
    // The mixed row weights depend on the storage type and not on the unit, so they are computed
    // once per type and shared.
    std::map<ColumnType, std::vector<B256>> mixed_rows;
    for (std::size_t u = 0; u < expansion.units.size(); ++u) {
      const std::optional<PlacedUnit>& place = pool_.tables[t].units[u];
      // A unit without a place has no committed words of its own, so it adds neither weights nor a
      // claim.
      if (!place) continue;
      const ExpansionUnit& unit = expansion.units[u];
      const PlainMix mix(unit.storage, batch_.rmix);
      const B256 current = weights.weights[u];
      // A next-row claim gets its own power of eta, shifted by total_levels so that it is weighted
      // apart from the unit's current-row claim.
      const B256 next = unit.next_row ? current * pow(batch_.eta, pool_.total_levels) : B256::zero();

      std::vector<B256>& v = mixed_rows[unit.storage];
      while (v.size() < rows) v.push_back(mix(committed_.tables[t].row_weights[v.size()]));
      for (std::size_t y = 0; y < rows; ++y) {
        // The cell at row y counts for row y as current and for the row before it as next. The sum
        // of eqw(x) f(x + 1) thus becomes a sum over y with weight eqw(y - 1), and with four rows
        // y = 0 takes v[3].
        polynomials_[place->shape].weights[place->slot * rows + y] += current * v[y] + next * v[(y + rows - 1) % rows];
      }
      for (std::size_t j = 0; j < unit.slots.size(); ++j) {
        // The claims are mixed here and the row weights above. Both give the same sum because
        // multiplying by a cell of the storage type acts on each lane separately and so commutes
        // with the mix.
        B256 cell = current * mix(claimed[unit.slots[j]]);
        if (unit.next_row)
          cell += next * mix(claimed[expansion.total_slots + expansion.slot_next_row[unit.slots[j]].index]);
        // Slot j occupies the bits of the committed word from j times the type's width on, so its
        // claim is scaled by the basis element at that bit.
        claim_ += TOWER_TO_POLYNOMIAL[j * column_type_bits(unit.storage)] * cell;
      }
    }
  }

  static Polynomial bind(Polynomial p, std::size_t round, const B256& x) {
    if (round >= p.pad_rounds) return {p.pad_rounds, bound(p.weights, x), bound(p.values, x)};
    // A padding variable contributes the factor 1 + x, which is 1 at x = 0 and 0 at x = 1. The sum
    // over both is therefore unchanged until a challenge is bound.
    for (B256& weight : p.weights) weight *= B256::one() + x;
    return p;
  }

  B256 round_value(std::size_t round, const B256& x) const {
    B256 sum = B256::zero();
    for (const Polynomial& p : polynomials_) {
      // Works on a bound copy, so trying the three points leaves the stored polynomials as they
      // are.
      const Polynomial at_x = bind(p, round, x);
      sum += dot_product(at_x.weights, at_x.values);
    }
    return sum;
  }

  const CommittedTables& committed_;
  const FoldPool& pool_;
  Transcript& transcript_;
  EvalBatch batch_{};
  std::vector<Polynomial> polynomials_;
  B256 claim_ = B256::zero();
};

// These are honest claims, which the tests then mask or damage.
std::vector<TableProof> table_proofs(const CommittedTables& committed) {
  std::vector<TableProof> proofs;
  for (std::size_t t = 0; t < committed.tables.size(); ++t) {
    const std::vector<B256> values = committed.claimed_values(t);
    proofs.push_back({.claim_point = committed.tables[t].point, .claimed_values = {values.begin(), values.end()}});
  }
  return proofs;
}

void expect_same_batch(const EvalBatch& actual, const EvalBatch& expected) {
  EXPECT_TRUE(actual.eta == expected.eta && actual.rho == expected.rho && actual.rmix == expected.rmix);
  // Checked first because the loop indexes both lists.
  ASSERT_EQ(actual.round_messages.size(), expected.round_messages.size());
  for (std::size_t round = 0; round < actual.round_messages.size(); ++round) {
    ASSERT_TRUE(actual.round_messages[round] == expected.round_messages[round]) << "round " << round;
  }
  EXPECT_TRUE(actual.point == expected.point);
  EXPECT_EQ(actual.final_val, expected.final_val);
  EXPECT_EQ(actual.final_sum, expected.final_sum);
  EXPECT_TRUE(actual.master_evals == expected.master_evals);
  EXPECT_TRUE(actual.fold_vectors == expected.fold_vectors);
}

// With zero knowledge the claimed values are masked, so the batch starts from a sum that is not the true one.
void expect_textbook_batch(CommittedTables& committed, bool zero_knowledge) {
  std::vector<TableProof> proofs = table_proofs(committed);
  Transcript scratch("test");
  // Checks the reference itself before it is used: with honest claims the sum derived from them
  // must be the sum of the polynomials. A separate transcript keeps the twin below untouched.
  const TextbookBatch unmasked(committed, proofs, scratch);
  EXPECT_EQ(unmasked.claimed_sum(), unmasked.true_sum());

  std::vector<B256> entries;
  if (zero_knowledge) {
    // Two entries for each round, to hide the two values that a round sends.
    entries = committed.random.vector<B256>(2 * committed.pool.plan.largest_vars);
    for (TableProof& proof : proofs) {
      const std::vector<B256> values = committed.random.vector<B256>(proof.claimed_values.size());
      proof.claimed_values.assign(values.begin(), values.end());
    }
  }
  Transcript twin("test");
  const EvalBatch expected = TextbookBatch(committed, proofs, twin).prove(entries);
  // One more challenge stands for the whole transcript state. It differs if the prover absorbed
  // something else, or something more, after its last own challenge.
  const TowerB256 next_challenge = twin.challenge("after");

  const auto check = [&] {
    // Each run needs a fresh transcript and a fresh pad, because proving advances both.
    Transcript transcript("test");
    OneTimePad pad(SecretVector<B256>(entries.begin(), entries.end()));
    OneTimePad* const used = zero_knowledge ? &pad : nullptr;
    expect_same_batch(prove_eval_batch(committed.pool, proofs, committed.sources, transcript, {}, used).value(),
                      expected);
    // The prover must use up the pad exactly. Without zero knowledge there are no entries, and the
    // position stays at 0.
    EXPECT_EQ(pad.position(), entries.size());
    EXPECT_EQ(transcript.challenge("after"), next_challenge);
  };
  check();
  WorkerPool(3).run(check);
}

TEST(EvalBatch, EqualsTheTextbookProtocolWithAndWithoutAPad) {
  // The number with each set of recipes is the fold_arity_log of its run. It decides how many
  // leading variables the fold vectors leave free.
  const std::pair<std::vector<TableRecipe>, std::size_t> cases[] = {
      // No lane mix, and a polynomial that is nearly all padding.
      {{test::uniform_table(0, 1, ColumnType::B128), test::uniform_table(5, 3, ColumnType::B128)}, 2},
      {{test::uniform_table(6, 1, ColumnType::B32)}, 1},  // no variable selects a source
      {{test::mixed_table(0, 2)}, 3},                     // no row round
      {{test::mixed_table(2, 2)}, 4},                     // the first fold round reaches past the rows
      {{test::mixed_table(1, 4), test::uniform_table(3, 0, ColumnType::B8), test::mixed_table(6, 2)}, 2},
      {{test::uniform_table(3, 200, ColumnType::B128)}, 2},  // the workers share out the sources
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [recipes, fold_arity_log] = cases[i];
    for (const bool zero_knowledge : {false, true}) {
      SCOPED_TRACE(testing::Message() << "case " << i << ", pad " << zero_knowledge);
      ProverConfig config = test::quick_config(zero_knowledge);
      config.fold_arity_log = fold_arity_log;
      CommittedTables committed(recipes, config);
      expect_textbook_batch(committed, zero_knowledge);
    }
  }
}

TEST(EvalBatch, ATableCutIntoSeveralPolynomials) {
  for (const bool zero_knowledge : {false, true}) {
    CommittedTables committed(std::array{test::uniform_table(6, 43, ColumnType::B128)},
                              test::quick_config(zero_knowledge));
    // Makes sure of the premise: if the pool's limits changed and the table fitted into one
    // polynomial, the test would pass without testing the cut.
    ASSERT_GE(committed.pool.tables[0].extra_end - committed.pool.tables[0].extra_first, 2U);
    expect_textbook_batch(committed, zero_knowledge);
  }
}

TEST(EvalBatch, TheWorkersShareOutTheRowsOfATallTable) {
  TableRecipe table = test::uniform_table(14, 1, ColumnType::B128);
  // The bit expansion adds a narrow column to the wide one, so the 16,384 rows go through the lane
  // mix too.
  table.columns.expand_bits(1, ColumnType::B8);
  CommittedTables committed(std::array{table}, test::quick_config(false));
  expect_textbook_batch(committed, false);
}

TEST(EvalBatch, Failures) {
  const CommittedTables committed(std::array{test::mixed_table(2, 2)}, test::quick_config(true));
  // The inputs that a fault may change. The pool stays fixed, so a fault is a mismatch with it.
  struct Input {
    std::vector<TableProof> proofs;
    std::vector<ColumnSourceSet> sources;
    std::size_t pad_size;
  };
  const Input valid{table_proofs(committed), committed.sources, 2 * committed.pool.plan.largest_vars};
  // Each fault changes one thing in a copy of the valid input. Replacing the first source set by
  // the last keeps the number of sets right, so the shape has to be checked as well as the count.
  // The last case is one entry short of two a round.
  const std::pair<void (*)(Input&), const char*> cases[] = {
      {[](Input& in) { in.proofs.clear(); }, "Invariant violation: ev01"},
      {[](Input& in) { in.proofs[0] = {}; }, "Protocol error (evaluator): ev05"},
      {[](Input& in) { in.proofs[0].claim_point.coordinates.pop_back(); }, "Protocol error (evaluator): ev06"},
      {[](Input& in) { in.proofs[0].claim_point.weights.clear(); }, "Protocol error (evaluator): ev06"},
      {[](Input& in) { in.sources.pop_back(); }, "Invariant violation: ev07"},
      {[](Input& in) { in.sources.front() = in.sources.back(); }, "Invariant violation: ev07"},
      {[](Input& in) { --in.pad_size; }, "Protocol error (outer): one-time pad exhausted"},
  };
  const auto prove = [&](const Input& in, CancelFlag cancel) {
    Transcript transcript("test");
    // The value of the entries does not matter here, only how many there are.
    OneTimePad pad(SecretVector<B256>(in.pad_size, B256::one()));
    return prove_eval_batch(committed.pool, in.proofs, in.sources, transcript, cancel, &pad);
  };
  for (const auto& [fault, message] : cases) {
    Input input = valid;
    fault(input);
    const Result<EvalBatch> result = prove(input, {});
    // A fault that goes unnoticed gives an empty string, which matches none of the messages.
    EXPECT_EQ(result ? "" : result.error().text(), message);
  }
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(is_cancellation(prove(valid, CancelFlag(&requested)).error()));
}

}  // namespace
}  // namespace zorvek
