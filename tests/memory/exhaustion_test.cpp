// Calls through the shared library on a heap that refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/cancel.h"
#include "base/text.h"
#include "memory/heap.h"
#include "support/known_answers.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// Allocates nothing itself between `disturb` and the end of the call.
class Host {
 public:
  explicit Host(Statement statement) : statement_(std::move(statement)) {}

  // Disturbs the heap for the length of one call, then collects its outputs and releases them. The
  // order below keeps this function's own allocations out of the disturbed stretch.
  ProveOutcome call(const std::function<void()>& disturb, const std::uint8_t* cancel = nullptr) const {
    std::uint8_t* proof = nullptr;
    std::size_t proof_len = 0;
    FfiError* error = nullptr;
    // Comes last before the call, so that the count of granted requests starts with the library's
    // own.
    disturb();
    const std::uint32_t status = call(&proof, &proof_len, &error, cancel);
    // Both limits must be lifted before the outcome is built, since its string and vector
    // allocate.
    heap::refuse_after(0, 0);
    heap::limit_growth(heap::UNLIMITED);
    ProveOutcome outcome{status, error != nullptr ? zorvek_error_message(error) : "", {proof, proof + proof_len}};
    // An error object must come with every status but 0, and carry the same code.
    EXPECT_EQ(error != nullptr ? error->code : 0, status);
    zorvek_free_error(error);
    zorvek_free_proof(proof, proof_len);
    return outcome;
  }

  // The bare call. Any of the three outputs may be null, and nothing is released here.
  std::uint32_t call(std::uint8_t** proof, std::size_t* proof_len, FfiError** error,
                     const std::uint8_t* cancel = nullptr) const {
    // The null and 0 after the chiplets are the transcript label, which is why proofs are checked
    // against an empty one.
    return zorvek_prove(bundle_.data(), bundle_.size(), records_.main.data(), records_.main.size(),
                        records_.chiplets.data(), records_.chiplets.size(), nullptr, 0, seed_.data(), cancel, proof,
                        proof_len, error);
  }

  // Some allocations are optional, as a sort's is.
  void expect_proof_or_exhaustion(const ProveOutcome& outcome) const {
    // A refused request need not end the call, but a proof made in spite of it must still verify.
    if (outcome.ok()) {
      EXPECT_EQ(rejection(bundle_, "", outcome.proof), "");
    } else {
      EXPECT_EQ(outcome.status, ZORVEK_STATUS_PANIC);
      EXPECT_EQ(outcome.message, "out of memory");
    }
  }

 private:
  // Must stay declared before the bundle and the records, whose initialisers read it.
  Statement statement_;
  std::vector<std::uint8_t> bundle_ = statement_.bundle();
  HostWitness records_{statement_.witness};
  Seed seed_;
};

// Refuses one request, then that one and all later ones, at about `places` places of a call.
void refuse_throughout(std::string_view name, bool zero_knowledge, std::size_t places) {
  SCOPED_TRACE(fill("{} {}", name, zero_knowledge ? "zk" : "plain"));
  const Host host(load_known_answer(name, zero_knowledge).statement());
  host.expect_proof_or_exhaustion(host.call([] {}));  // builds what a process keeps
  // Measures a call that takes no outputs, so that the difference holds no allocation of a
  // ProveOutcome.
  const std::size_t before = heap::requests();
  ASSERT_EQ(host.call(nullptr, nullptr, nullptr), ZORVEK_STATUS_OK);
  const std::size_t requests = heap::requests() - before;

  std::size_t failures = 0;
  // Rounding up keeps the number of places within `places`: 1000 requests at 20 places are tried
  // at every 50th, and 15 requests at each one.
  for (std::size_t granted = 0; granted < requests; granted += div_ceil(requests, places)) {
    for (const std::size_t refused : {std::size_t{1}, heap::UNLIMITED}) {
      // Counted anew for each call, so that a leak is reported at the request that caused it.
      const std::size_t blocks = heap::live_blocks();
      {
        const ProveOutcome outcome = host.call([&] { heap::refuse_after(granted, refused); });
        failures += outcome.ok() ? 0 : 1;
        host.expect_proof_or_exhaustion(outcome);
      }
      ASSERT_EQ(heap::live_blocks(), blocks) << "request " << granted;
    }
  }
  // Lasting refusals can add at most one failure for each place, so going above that number takes
  // single refusals that end a call too.
  EXPECT_GT(failures, std::min(places, requests));
  // After all these failures an undisturbed call must still give a proof.
  const ProveOutcome last = host.call([] {});
  EXPECT_TRUE(last.ok());
  host.expect_proof_or_exhaustion(last);
}

// First in its process, this fails the construction of the lock, the label cache and the pool too.
TEST(Exhaustion, OfAFirstCallIsNotRemembered) {
  // Built before any refusal, since loading the answer and making the records allocate as well.
  const Host host(load_known_answer("fibonacci", false).statement());
  // Each round grants one request more than the last, so construction that happens once in a
  // process is broken off a little later each time.
  for (std::size_t granted = 0; granted < 200; ++granted) {
    host.expect_proof_or_exhaustion(host.call([&] { heap::refuse_after(granted, heap::UNLIMITED); }));
  }
  // Succeeds only if no failed construction was kept as the final result.
  EXPECT_TRUE(host.call([] {}).ok());
}

TEST(Exhaustion, EndsACallAndLeaksNothing) {
  for (const bool zero_knowledge : {false, true}) refuse_throughout("two_tables", zero_knowledge, 20);
}

TEST(HeavyExhaustion, EndsACallAtAnyRequestAndLeaksNothing) {
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    for (const bool zero_knowledge : {false, true}) refuse_throughout(name, zero_knowledge, 400);
  }
}

TEST(Exhaustion, GivesANullFlag) {
  // Refuses a single request, which the next line uses up, so the heap needs no reset before the
  // checks.
  heap::refuse_after(0, 1);
  const std::uint8_t* flag = zorvek_cancel_new();
  EXPECT_EQ(flag, nullptr);
}

TEST(Outputs, ThatTheHostDoesNotTakeAreReleased) {
  Statement statement = load_known_answer("fibonacci", false).statement();
  const Host valid(statement);
  // The first host already has its own copy and its bundle, so only the second one gets this
  // setting, which the prover refuses.
  statement.config.fold_arity_log = 0;
  const Host invalid(statement);
  // Besides giving the size, this call builds what the process keeps, which would otherwise upset
  // the block counts below.
  const std::size_t size = valid.call([] {}).proof.size();

  const std::size_t blocks = heap::live_blocks();
  std::size_t proof_len = 0;
  // The length is written even when the proof itself is not taken.
  EXPECT_EQ(valid.call(nullptr, &proof_len, nullptr), ZORVEK_STATUS_OK);
  EXPECT_EQ(proof_len, size);
  std::uint8_t* proof = nullptr;
  EXPECT_EQ(valid.call(&proof, nullptr, nullptr), ZORVEK_STATUS_OK);
  // The one block more is the proof, which now belongs to the host.
  EXPECT_EQ(heap::live_blocks(), blocks + 1);
  zorvek_free_proof(proof, size);
  // Without a place for the error, its message must be released by the call itself.
  EXPECT_EQ(invalid.call(nullptr, nullptr, nullptr), ZORVEK_STATUS_PROVER_ERROR);
  zorvek_cancel_free(zorvek_cancel_new());
  EXPECT_EQ(heap::live_blocks(), blocks);
}

// A table without columns costs its host nothing, whatever its height. No size may wrap around into a small one.
TEST(Exhaustion, IsTheOnlyLimitOnQueries) {
  Statement statement = load_known_answer("fibonacci", false).statement();
  statement.config.num_queries = pow2(32) - 1;
  // Leaves the call 64 MiB to grow by.
  const ProveOutcome outcome = Host(statement).call([] { heap::limit_growth(pow2(26)); });
  EXPECT_EQ(outcome.status, ZORVEK_STATUS_PANIC);
  EXPECT_EQ(outcome.message, "out of memory");
}

TEST(Exhaustion, EndsASmallBundleThatAsksForTooMuch) {
  // The key is made from the row index, so a table without columns can have this endpoint.
  const PermutationCheck endpoint{"bus", {.sources = {{RowIndexLeBytesKey{8}}}}};
  // Each one asks for a size, in rows or in queries, that costs its bundle next to nothing.
  const std::function<void(Statement&, std::size_t)> demands[] = {
      [](Statement& s, std::size_t rows) { s = {.program = {.num_rows = rows}, .config = s.config}; },
      [&](Statement& s, std::size_t rows) {
        s.program.chiplet_defs = {TableDef{.permutation_checks = {endpoint, endpoint}}};
        // No columns but a height: the witness has no cells to hold, whatever `rows` is.
        s.witness.chiplets = {TableWitness({}, rows)};
      },
      [](Statement& s, std::size_t count) { s.config.num_queries = std::min(count, pow2(32) - 1); },
  };
  for (const auto& demand : demands) {
    // The upper sizes are where a product wraps in 64 bits. At 32 bytes a row, 2^58 rows come to
    // 2^63 bytes, but 2^59 come to 2^64, which wraps to 0.
    for (const std::size_t log_size : {30, 32, 56, 57, 58, 59, 60, 61, 62, 63}) {
      for (const bool zero_knowledge : {false, true}) {
        // Loaded afresh each time, because a demand overwrites parts of it.
        Statement statement = load_known_answer("fibonacci", zero_knowledge).statement();
        demand(statement, pow2(log_size));
        const ProveOutcome outcome = Host(statement).call([] { heap::limit_growth(pow2(26)); });
        // Either answer will do: the size may break a rule first or run out of heap first.
        EXPECT_TRUE(outcome.message == "out of memory" || outcome.status == ZORVEK_STATUS_PROVER_ERROR)
            << "demand " << &demand - demands << ", 2^" << log_size << ": " << outcome.message;
      }
    }
  }
}

// Expander entries can name far more virtual columns than any proof could hold: each chiplet here reads its words as
// bits again and again. Such tables cost about their bundle's bytes before the call is refused, for the rule that they
// break, or as a proof past the 2 GiB that its offsets can address. One that could be proved is cancelled before
// anything is allocated for its columns.
TEST(Exhaustion, IsNotReachedByChipletsOfManyVirtualColumns) {
  // Makes a table of `words` columns whose 64 bits are each read `reads` times. With 8,192 words
  // and 4,000 reads that is 8,192 * 64 * 4,000 = 2,097,152,000 virtual columns from 4,000 expander
  // entries.
  const auto wide = [](std::size_t words, std::size_t reads) {
    VirtualExpanderBuilder expander;
    expander.expand_bits(words, ColumnType::B64);
    // Starts at 1 because expand_bits() above is already the first reading.
    for (std::size_t i = 1; i < reads; ++i) expander.reuse_expand_bits(0, words);
    return TableDef{.num_columns = reads * 64 * words,
                    .column_layout = std::vector(words, ColumnType::B64),
                    .virtual_expander = expander.build().value()};
  };
  const auto one_row = [&](Statement& s, TableDef chiplet) {
    // Must come before the next line, which moves the chiplet away.
    s.witness.chiplets = {TableWitness(chiplet.column_layout, 1)};
    s.program.chiplet_defs = {std::move(chiplet)};
  };
  const std::unique_ptr<std::uint8_t, decltype(&zorvek_cancel_free)> flag(zorvek_cancel_new(), zorvek_cancel_free);
  // Requested before any call starts. Only the last case passes the flag on; the others keep the
  // null default.
  zorvek_cancel_request(flag.get());
  const struct {
    const char* what;
    std::function<void(Statement&)> spoil;
    std::uint32_t status;
    std::string message;
    const std::uint8_t* cancel = nullptr;
  } cases[] = {
      {"twelve chiplets of 2^26 columns without witnesses",
       [&](Statement& s) { s.program.chiplet_defs.assign(12, wide(65'536, 16)); }, ZORVEK_STATUS_PROVER_ERROR,
       "Protocol error (prover): chiplet_defs count must match chiplet_traces count"},
      {"a chiplet of 2.1 x 10^9 columns", [&](Statement& s) { one_row(s, wide(8'192, 4'000)); }, ZORVEK_STATUS_PANIC,
       "cannot grow buffer beyond 2 gigabytes"},
      {"the same with a cell past its columns",
       [&](Statement& s) {
         TableDef chiplet = wide(8'192, 4'000);
         // Columns count from 0, so the index num_columns is the first one past the end. The
         // refusal must name this cell and not the size, which the case before runs into.
         chiplet.constraint_ast.add_root(chiplet.constraint_ast.cell(chiplet.num_columns));
         one_row(s, std::move(chiplet));
       },
       ZORVEK_STATUS_PROVER_ERROR, "Protocol error (air): AST cell outside the virtual columns"},
      {"a chiplet of 6.6 x 10^6 columns, cancelled", [&](Statement& s) { one_row(s, wide(1'024, 101)); },
       ZORVEK_STATUS_CANCELLED, fill("Protocol error ({}): {}", CANCELLED_MARKER, CANCELLED_MARKER), flag.get()},
  };
  for (const auto& c : cases) {
    Statement statement = load_known_answer("fibonacci", false).statement();
    c.spoil(statement);
    // 16 MiB is less than one byte for each of 2.1 x 10^9 columns, so storage for each column
    // would end those cases as out of memory instead.
    const ProveOutcome outcome = Host(statement).call([] { heap::limit_growth(pow2(24)); }, c.cancel);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace zorvek::test
