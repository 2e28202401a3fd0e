// The ten functions of the shared library, as a host sees them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/cancel.h"
#include "base/text.h"
#include "interface/driver.h"
#include "support/known_answers.h"
#include "support/random.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// A valid call with a chiplet, for a test to spoil.
struct Call {
  // Calls the C function with the fields as they stand at that moment, so spoils made between two
  // runs add up. The outputs start with marked values: a proof pointer to a local byte, the length
  // 77 and an error that is not null. A failed call must leave the first two alone, and a
  // successful one must overwrite the error with null.
  ProveOutcome run() {
    std::uint8_t untouched = 0;
    std::uint8_t* proof = &untouched;
    std::size_t proof_len = 77;
    FfiError stale{};
    FfiError* error = &stale;
    ProveOutcome outcome{zorvek_prove(bundle, bundle_len, main, main_len, chiplets, chiplets_len, label, label_len,
                                      seed, cancel, &proof, &proof_len, &error)};
    if (outcome.ok()) {
      EXPECT_EQ(error, nullptr);
      // Copied before the buffer is given back, with the length that the call itself reported.
      outcome.proof.assign(proof, proof + proof_len);
      zorvek_free_proof(proof, proof_len);
    } else {
      EXPECT_TRUE(proof == &untouched && proof_len == 77);
      // The text is copied before zorvek_free_error ends its life. The reported size counts the
      // closing zero byte, hence the + 1 below.
      outcome.message = zorvek_error_message(error);
      EXPECT_EQ(error->code, outcome.status);
      EXPECT_EQ(error->message_size, outcome.message.size() + 1);
      zorvek_free_error(error);
    }
    return outcome;
  }

  // Members are initialised in this order: the host columns need the answer's witness, and the raw
  // pointers below need both. A copied Call would still point into the original.
  const KnownAnswer answer = load_known_answer("two_tables", false);
  HostWitness host{answer.witness};
  // The alignment makes every offset's misalignment certain: address 1 is wrong for B16 and
  // address 8 for B128, while address 0 suits B64. The 256 bytes are also the longest label
  // allowed, and 32 rows of B64.
  alignas(16) const std::array<std::uint8_t, 256> zeros{};

  const std::uint8_t* bundle = answer.bundle.data();
  std::size_t bundle_len = answer.bundle.size();
  const WitnessColumn* main = host.main.data();
  std::size_t main_len = host.main.size();
  const ChipletWitness* chiplets = host.chiplets.data();
  std::size_t chiplets_len = 1;
  const std::uint8_t* label = reinterpret_cast<const std::uint8_t*>(KNOWN_ANSWER_LABEL.data());
  std::size_t label_len = KNOWN_ANSWER_LABEL.size();
  const std::uint8_t* seed = zeros.data();
  const std::uint8_t* cancel = nullptr;
};

using Flag = std::unique_ptr<std::uint8_t, decltype(&zorvek_cancel_free)>;
// The flag is freed when its owner goes out of scope, so a thread that may still request
// cancellation has to be joined first.
Flag new_flag() { return {zorvek_cancel_new(), zorvek_cancel_free}; }
std::string cancelled_text() { return fill("Protocol error ({}): {}", CANCELLED_MARKER, CANCELLED_MARKER); }

// With a fault and all those after it in the list, the first must be reported.
TEST(Prove, ReportsTheFirstFault) {
  // The list follows the order in which the call makes its checks. A new check needs an entry at
  // its own place, since each run also carries all the faults listed below its entry.
  Call call;
  WitnessColumn& column = call.host.main[1];
  ChipletWitness& chiplet = call.host.chiplets[0];
  const Flag flag = new_flag();
  // Requested from the start, but without effect until an entry hands the flag to the call. From
  // then on, every fault listed above that entry must win over a pending cancellation.
  zorvek_cancel_request(flag.get());
  // Sets type and address together, because the alignment a column needs depends on its type.
  const auto misalign = [&](WitnessColumn& record, std::uint8_t type, std::size_t by) {
    record.col_type = type;
    record.data = &call.zeros[by];
  };
  const struct {
    std::function<void()> spoil;
    std::uint32_t status;
    std::string message;
  } faults[] = {
      {[&] { call.bundle_len = pow2(28) + 1; }, 1, "bundle_bytes: len 268435457 exceeds maximum 268435456"},
      {[&] { call.bundle_len = pow2(28); }, 1, "bundle_bytes: pointer is null but len is 268435456"},
      {[&] { call.main_len = 65537; }, 1, "main_witness: len 65537 exceeds maximum 65536"},
      {[&] { call.main = nullptr, call.main_len = 65536; }, 1, "main_witness: pointer is null but len is 65536"},
      {[&] { call.chiplets_len = 1025; }, 1, "chiplet_witnesses: len 1025 exceeds maximum 1024"},
      {[&] { call.chiplets = nullptr, call.chiplets_len = 1024; }, 1,
       "chiplet_witnesses: pointer is null but len is 1024"},
      {[&] { call.label_len = 257; }, 1, "transcript_label: len 257 exceeds maximum 256"},
      {[&] { call.label = nullptr; }, 1, "transcript_label: pointer is null but len is 256"},
      {[&] { call.seed = nullptr; }, 1, "seed pointer is null"},
      {[&] { call.bundle = nullptr, call.bundle_len = 0; }, 8, "Protocol error (wire): invalid FlatBuffer"},
      {[&] { call.bundle = call.zeros.data(), call.bundle_len = 4; }, 8,
       "Protocol error (wire): wire format version mismatch"},
      {[&] { misalign(call.host.main[0], ZORVEK_COLUMN_B16, 1); }, 2, "column 0: pointer not aligned to 2 bytes"},
      {[&] { column.data = nullptr; }, 1, "column 1: data pointer is null"},
      {[&] { column.num_rows = 64; }, 3, "column 1: num_rows 64 != table num_rows 32"},
      {[&] { column.col_type = 6; }, 4, "column 1: unknown col_type 6"},
      {[&] { misalign(column, ZORVEK_COLUMN_B128, 8); }, 2, "column 1: pointer not aligned to 16 bytes"},
      {[&] { chiplet.columns = nullptr; }, 1, "chiplet_witness[0]: columns pointer is null"},
      {[&] { chiplet.num_rows = 0; }, 1, "num_rows must be a non-zero power of two"},
      {[&] { chiplet.num_rows = 48; }, 1, "num_rows must be a non-zero power of two"},
      {[&] { chiplet.num_rows = 32; }, 3, "column 0: num_rows 16 != table num_rows 32"},
      {[&] { call.chiplets_len = 1, call.host.chiplet_columns[0][3].col_type = 255; }, 4,
       "column 3: unknown col_type 255"},
      {[&] { call.chiplets_len = 0; }, 9,
       "Protocol error (prover): chiplet_defs count must match chiplet_traces count"},
      {[&] { call.host.main[0].col_type = ZORVEK_COLUMN_B64, call.host.main[0].data = call.zeros.data(); }, 9,
       "Protocol error (virtual_expand): PassThrough B32: column type mismatch"},
      {[&] { call.cancel = flag.get(); }, 6, cancelled_text()},
      {[&] { --call.main_len; }, 9, "Invariant violation: lp10"},
      {[&] { call.label = call.zeros.data(), call.label_len = 256; }, 0, ""},
  };
  // Walks backwards and never undoes a spoil. The first run has just a label of 256 zero bytes and
  // must succeed. Later runs rely on what is already spoiled: the entry that sets bundle_len to
  // 2^28 gets its null pointer from the entry for an empty bundle, further down the list, and the
  // null label is reported with the length 256 set in the first run.
  for (auto fault = std::rbegin(faults); fault != std::rend(faults); ++fault) {
    fault->spoil();
    const ProveOutcome outcome = call.run();
    EXPECT_EQ(outcome.status, fault->status) << fault->message;
    EXPECT_EQ(outcome.message, fault->message);
  }
}

TEST(Prove, RefusesProgramsThatBreakARule) {
  const struct {
    std::function<void(Statement&)> spoil;
    std::string_view message;
  } cases[] = {
      {[](Statement& s) {
         // Each squaring doubles the degree, so 64 of them multiply it by 2^64. A degree counted
         // in 64 bits without a check would wrap to 0 and look harmless.
         ConstraintAst& ast = s.program.main.constraint_ast;
         for (int i = 0; i < 64; ++i) ast.roots[0] = ast.mul(ast.roots[0], ast.roots[0]);
       },
       "(air): sumcheck degree exceeds the interpolation stack bound"},
      {[](Statement& s) {
         // Each entry of B64 stands for 64 virtual bits, so this count asks for 274877906880
         // virtual columns, just under 2^38. It has to be refused without listing them.
         s.program.main.virtual_expander = *VirtualExpanderBuilder().expand_bits(0xFFFFFFFF, ColumnType::B64).build();
       },
       "(ring_switch_plan): expansion entry exceeds the physical column layout"},
      {[](Statement& s) { s.program.main.permutation_checks[0].spec.selector = 8; },
       "(circuit): bus source column out of range"},
      {[](Statement& s) { s.program.chiplet_defs[0].permutation_checks[0].spec.sources[0].key = ColumnKey{4}; },
       "(circuit): bus source column out of range"},
      {[](Statement& s) { s.program.main.fixed_columns[0].shape = SparseShape{{{32, {}}}}; },
       "(fixed_column): Sparse row index exceeds trace height"},
      {[](Statement& s) { s.program.main.boundary_constraints = {{ConstantTarget{}, 0, 32}}; },
       "(boundary): boundary row_idx exceeds trace height"},
  };
  // Each case starts from a fresh statement, so here the spoils do not add up. The row cases use
  // the first index past the end: with 32 rows the last is row 31, and row 32 must be refused.
  for (const auto& c : cases) {
    Statement statement = load_known_answer("two_tables", false).statement();
    c.spoil(statement);
    const ProveOutcome outcome = prove(statement);
    EXPECT_EQ(outcome.status, ZORVEK_STATUS_PROVER_ERROR);
    EXPECT_EQ(outcome.message, fill("Protocol error {}", c.message));
  }
}

// A table with an expander reads each column as the type of its entry; one without reads a column as it is, and can
// take one narrower than its layout, but not one wider.
TEST(Prove, RefusesWitnessColumnsThatItsTableCannotRead) {
  // Words of 64 bits give an address that suits B32, so that a wrong type is reported and not a
  // wrong alignment. The 16384 bytes hold 4096 rows of B32.
  const std::vector<std::uint64_t> zeros(1024 * 2);
  const struct {
    std::string_view statement;
    std::function<void(std::vector<WitnessColumn>&)> spoil;
    std::string_view message;
  } cases[] = {
      {"two_tables", [&](auto& main) { main[2].col_type = ZORVEK_COLUMN_B32, main[2].data = zeros.data(); },
       "PassThrough B16: column type mismatch"},
      {"packed_bits", [&](auto& main) { main[1].col_type = ZORVEK_COLUMN_B32, main[1].data = zeros.data(); },
       "ExpandBits B16: column type mismatch"},
      {"packed_bits", [&](auto& main) { main[1].col_type = ZORVEK_COLUMN_B8; }, "ExpandBits B16: column type mismatch"},
      {"packed_bits", [&](auto& main) { main.pop_back(); }, "missing physical column for ExpandBits"},
  };
  for (const auto& c : cases) {
    const KnownAnswer answer = load_known_answer(c.statement, false);
    // The records are changed in place after this, and prove_bundle takes the list with its
    // length, so a column removed by pop_back is really missing from the call.
    HostWitness host(answer.witness);
    c.spoil(host.main);
    const auto outcome = prove_bundle({answer.bundle, host.main, host.chiplets, {}, {}}, Seed{}, process_worker_pool);
    ASSERT_FALSE(outcome) << c.message;
    EXPECT_EQ(outcome.error().status, ZORVEK_STATUS_PROVER_ERROR);
    EXPECT_EQ(outcome.error().message, fill("Protocol error (virtual_expand): {}", c.message));
  }

  // Bits x with x (x + 1) = 0, in a B32 column that the host stores as bytes.
  Statement narrow;
  // The counterpart to the refusals above: without an expander, a narrower column must be
  // accepted, and its proof must verify. In a binary field 1 + 1 = 0, so the constraint holds for
  // exactly 0 and 1.
  narrow.program.num_rows = 16;
  TableDef& main = narrow.program.main;
  main.num_columns = 1;
  main.column_layout = main.virtual_column_layout = {ColumnType::B32};
  const NodeId x = main.constraint_ast.cell(0);
  main.constraint_ast.add_root(main.constraint_ast.mul(x, main.constraint_ast.add(x, main.constraint_ast.constant(1))));
  narrow.witness.main = TableWitness(std::vector{ColumnType::B8}, 16);
  // Rows 0, 3, 6, 9, 12 and 15 hold 1, so the column does not satisfy the constraint by being all
  // zero.
  for (std::size_t row = 0; row < 16; row += 3) narrow.witness.main.bytes(0)[row] = 1;
  const ProveOutcome proved = prove(narrow);
  ASSERT_TRUE(proved.ok()) << proved.message;
  // An empty text means that the verifier accepted. It has to use the label that the proof was
  // made with.
  EXPECT_EQ(rejection(narrow.bundle(), TEST_LABEL, proved.proof), "");
}

TEST(Prove, TakesABundleAndByteColumnsAtAnyAddressAndCountsABitByItsLowBit) {
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    for (const bool zero_knowledge : {false, true}) {
      SCOPED_TRACE(fill("{} {}", name, int{zero_knowledge}));
      const KnownAnswer answer = load_known_answer(name, zero_knowledge);
      // Owns the moved data until the proof is made. When the outer vector grows, the inner ones
      // are moved and keep their buffers, so spans handed out earlier stay valid.
      std::vector<std::vector<std::uint8_t>> copies;
      const auto at_odd_address = [&](const void* data, std::size_t size) {
        // One byte more than the data, which then starts at index 1 and so at an odd address.
        std::vector<std::uint8_t>& copy = copies.emplace_back(size + 1);
        std::copy_n(static_cast<const std::uint8_t*>(data), size, &copy[1]);
        return std::span(copy).subspan(1);
      };
      Random random;
      const auto disguise = [&](WitnessColumn& column) {
        // Wider types must be aligned and stay where they are. The comparison relies on Bit and B8
        // having the lowest type numbers.
        if (column.col_type > ZORVEK_COLUMN_B8) return;
        const std::span cells = at_odd_address(column.data, column.num_rows);
        column.data = cells.data();
        if (column.col_type != ZORVEK_COLUMN_BIT) return;
        // Fills the upper seven bits with noise and keeps the low one: a cell of 1 with the random
        // byte 0x5A becomes 0x5B, which must still count as 1. In a B8 column all eight bits
        // matter, so those have returned above.
        for (std::uint8_t& cell : cells) cell |= random.word() & 0xFE;
      };
      HostWitness host(answer.witness);
      std::ranges::for_each(host.main, disguise);
      for (auto& columns : host.chiplet_columns) std::ranges::for_each(columns, disguise);

      const std::span label(reinterpret_cast<const std::uint8_t*>(KNOWN_ANSWER_LABEL.data()),
                            KNOWN_ANSWER_LABEL.size());
      const std::span bundle = at_odd_address(answer.bundle.data(), answer.bundle.size());
      const auto proof = prove_bundle({bundle, host.main, host.chiplets, label, {}}, Seed{}, process_worker_pool);
      ASSERT_TRUE(proof) << proof.error().message;
      // Even the zero-knowledge proofs can be compared here, because prove_bundle gives the same
      // proof for the same seed. Proofs made through zorvek_prove differ from call to call.
      EXPECT_EQ(proof_difference(proof->bytes(), answer.proof), "");
    }
  }
}

TEST(Prove, RunsCallsOfSeveralThreadsInTurn) {
  std::vector<std::thread> hosts;
  for (const std::string_view name : KNOWN_ANSWER_NAMES) {
    hosts.emplace_back([name] {
      const KnownAnswer plain = load_known_answer(name, false);
      const KnownAnswer masked = load_known_answer(name, true);
      // Plain proofs are compared with the known ones, masked ones can just be verified. The
      // three-byte bundle between them must fail with its own status and leave the calls around it
      // undisturbed.
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(proof_difference(prove(plain.bundle, plain.witness, KNOWN_ANSWER_LABEL).proof, plain.proof), "");
        EXPECT_EQ(prove(std::span(plain.bundle).first(3), plain.witness).status, ZORVEK_STATUS_INVALID_BUNDLE);
        EXPECT_EQ(rejection(masked.bundle, TEST_LABEL, prove(masked.bundle, masked.witness).proof), "");
      }
    });
  }
  // A thread that is still joinable when its object is destroyed would end the process.
  for (std::thread& host : hosts) host.join();
}

// A request may come too late, but then the proof must be whole.
TEST(Prove, StopsWhenCancelledAtAnyMomentAndThenProvesAgain) {
  using Clock = std::chrono::steady_clock;
  for (const bool zero_knowledge : {false, true}) {
    const KnownAnswer answer = load_known_answer("two_tables", zero_knowledge);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(prove(answer.bundle, answer.witness).ok());
    // Sets the scale for the random delays below, so that requests fall at any stage of a call, on
    // a fast machine or a slow one.
    const Clock::duration whole_call = Clock::now() - start;

    Random random;
    for (int round = 0; round < 12; ++round) {
      const Flag flag = new_flag();
      // The delay is drawn in this thread, before the new one starts, so the generator is not
      // shared. It multiplies before it divides, since durations are whole ticks: for a call of
      // 200 ms, a draw of 250 gives 50 ms.
      std::thread canceller([&, delay = whole_call * random.below(1000) / 1000] {
        std::this_thread::sleep_for(delay);
        zorvek_cancel_request(flag.get());
      });
      const ProveOutcome outcome = prove(answer.bundle, answer.witness, TEST_LABEL, flag.get());
      // Joined before any check, so that the request has been made by now and the flag outlives
      // its user.
      canceller.join();
      if (outcome.ok()) {
        EXPECT_EQ(rejection(answer.bundle, TEST_LABEL, outcome.proof), "");
      } else {
        EXPECT_EQ(outcome.status, ZORVEK_STATUS_CANCELLED);
        EXPECT_EQ(outcome.message, cancelled_text());
      }
      // A request stays in the flag. Even if the call above finished in time, the next one with
      // the same flag must be cancelled.
      EXPECT_EQ(prove(answer.bundle, answer.witness, TEST_LABEL, flag.get()).status, ZORVEK_STATUS_CANCELLED);
    }
    // The temporary flag lives until the end of this statement, and so through the whole call.
    const ProveOutcome last = prove(answer.bundle, answer.witness, TEST_LABEL, new_flag().get());
    EXPECT_EQ(rejection(answer.bundle, TEST_LABEL, last.proof), "");
  }
}

TEST(Prove, MasksDifferentlyEachTimeWithOneSeed) {
  const KnownAnswer answer = load_known_answer("fibonacci", true);
  const std::string difference =
      proof_difference(prove(answer.bundle, answer.witness).proof, prove(answer.bundle, answer.witness).proof);
  // The proofs must already part at the trace root, the commitment that the masks have to change.
  EXPECT_TRUE(difference.starts_with("trace_root[")) << difference;
}

TEST(OtherFunctions, AcceptNullAndNameTheVersion) {
  EXPECT_STREQ(zorvek_version(), "0.17.0");
  EXPECT_STREQ(zorvek_build_id(), "0.17.0");
  EXPECT_EQ(zorvek_error_message(nullptr), nullptr);
  zorvek_free_error(nullptr);
  zorvek_cancel_request(nullptr);
  zorvek_cancel_free(nullptr);
  zorvek_init_tracing(nullptr, 5);
  zorvek_free_proof(nullptr, 5);
  std::uint8_t not_a_proof = 0;
  // A length of 0 must free nothing, whatever the pointer: this one points to a local byte that no
  // allocator handed out.
  zorvek_free_proof(&not_a_proof, 0);
}

}  // namespace
}  // namespace zorvek::test
