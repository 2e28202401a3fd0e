// The failures of a call that no argument can cause, with the system's services replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "base/check.h"
#include "interface/prove_call.h"
#include "platform/blake3.h"
#include "support/known_answers.h"

namespace zorvek::test {
namespace {

// The bytes after the third are zero.
const std::array<std::uint8_t, ZORVEK_SEED_BYTES> HOST_SEED{1, 2, 3};

// Makes one call as a host would, with the given services in place of the defaults, and moves all
// that it returns into a ProveOutcome, so that tests have nothing to release.
ProveOutcome call(const KnownAnswer& answer, const ProveServices& services) {
  const HostWitness host(answer.witness);
  std::uint8_t* proof = nullptr;
  std::size_t proof_len = 0;
  FfiError* error = nullptr;
  ProveOutcome outcome{prove_call({.bundle_bytes = {answer.bundle.data(), answer.bundle.size()},
                                   .main_witness = {host.main.data(), host.main.size()},
                                   .seed = HOST_SEED.data(),
                                   .out_proof = &proof,
                                   .out_proof_len = &proof_len,
                                   .out_error = &error},
                                  services)};
  // The message and the proof must be copied before the two releases below.
  if (error != nullptr) outcome.message = error->message;
  // If the call leaves both outputs untouched, this is null plus zero, an empty range.
  outcome.proof.assign(proof, proof + proof_len);
  release_error(error);
  release_proof(proof);
  return outcome;
}

void expect_refusal(const ProveOutcome& outcome, std::uint32_t status, std::string_view message) {
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.message, message);
}

// Rebuilds by hand the seed that the prover should derive, BLAKE3 over the host's seed, a tag and
// 32 random bytes, and expects the same proof from it.
TEST(ProveCall, HedgesTheSeedWithTheSystemsBytes) {
  const KnownAnswer answer = load_known_answer("fibonacci", true);
  const auto count_up = [](std::span<std::uint8_t> out) -> RandomResult {
    std::iota(out.begin(), out.end(), 100);
    return {};
  };
  // Built from iterators, the string keeps the zero bytes of the seed.
  std::string input(HOST_SEED.begin(), HOST_SEED.end());
  input += "zorvek-hedge-v1";
  // The bytes 100 to 131 are what count_up writes into a span of 32. A request of another length
  // would give another hash.
  for (int i = 100; i < 132; ++i) input += static_cast<char>(i);
  const ProveOutcome expected =
      prove_with_seed(answer.bundle, answer.witness, "", Seed(Blake3().update(input).finalize()));
  EXPECT_EQ(proof_difference(call(answer, {.fill_random = count_up}).proof, expected.proof), "");
}

TEST(ProveCall, RefusesANestedCallAndGoesOn) {
  const KnownAnswer answer = load_known_answer("fibonacci", false);
  // Runs while the outer call is asking for its random bytes, on the same thread, which makes the
  // calls inside it nested.
  const auto call_again = [&](std::span<std::uint8_t>) -> RandomResult {
    // The second round shows that a refused call does not clear the mark of the outer one, which
    // is still running.
    for (int twice = 0; twice < 2; ++twice) {
      expect_refusal(call(answer, {}), 5, "zorvek_prove_* called recursively on the same thread");
    }
    return {};
  };
  EXPECT_TRUE(call(answer, {.fill_random = call_again}).ok());
  EXPECT_TRUE(call(answer, {}).ok());
}

TEST(ProveCall, NeedsRandomBytesBeforeItReadsTheBundle) {
  const auto broken = [](std::span<std::uint8_t>) -> RandomResult { return std::unexpected("OS Error: 5"); };
  // The bundle is empty and would be refused too, so this status shows which of the two comes
  // first.
  expect_refusal(call({}, {.fill_random = broken}), 11, "OS RNG unavailable: OS Error: 5");
}

TEST(ProveCall, ReportsAFailedPoolOnceThereIsSomethingToProve) {
  // Stands in for pthread_create and fails as it does when no thread can be had.
  LazyWorkerPool pool([](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
  const ProveServices services{.pool = [&]() -> WorkerPool& { return pool.get(); }};
  const KnownAnswer answer = load_known_answer("fibonacci", false);
  // The second round shows that the failure is reported again and not only once.
  for (int twice = 0; twice < 2; ++twice) {
    const ProveOutcome outcome = call(answer, services);
    EXPECT_EQ(outcome.status, ZORVEK_STATUS_PANIC);
    EXPECT_TRUE(outcome.message.starts_with("worker pool construction failed")) << outcome.message;
    // An empty bundle keeps its own status, because it is refused before the pool is asked for.
    EXPECT_EQ(call({}, services).status, ZORVEK_STATUS_INVALID_BUNDLE);
  }
}

TEST(ProveCall, LetsNoExceptionThrough) {
  const KnownAnswer answer = load_known_answer("fibonacci", false);
  expect_refusal(call(answer, {.pool = []() -> WorkerPool& { fail_check("a broken promise"); }}), 7,
                 "a broken promise");
  // An int carries no text, so the message is a general one.
  expect_refusal(call(answer, {.pool = []() -> WorkerPool& { throw 1; }}), 7, "panic in prover");
  // Neither exception may leave the thread marked as inside a call.
  EXPECT_TRUE(call(answer, {}).ok());
}

TEST(ReportError, ReplacesNulBytes) {
  FfiError* error = nullptr;
  // The length is given because a view of the bare literal would end at its first NUL.
  EXPECT_EQ(report_error(&error, 9, std::string_view("\0a\0", 3)), 9U);
  EXPECT_STREQ(error->message, "?a?");
  // The size counts the terminator: three characters and one.
  EXPECT_EQ(error->message_size, 4U);
  release_error(error);
}

}  // namespace
}  // namespace zorvek::test
