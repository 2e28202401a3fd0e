/*
 * Times whole proofs from the outside and records what they cost in page faults, resident memory
 * and cancellation delay. Each public function serialises its bundle before a clock starts, then
 * proves through timed_proof, which subtracts two snapshots of the process's running totals. The
 * cancellation runs need such plain timings first, to place their requests. Peak memory and heap
 * settings belong to the whole process, so the order of steps inside each function is part of the
 * measurement.
 */
#include "measure.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "product_time.h"
#include "support/verifier.h"

namespace zorvek::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A line of /proc/self/status.
double status_mebibytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The number is in kB and stod stops at the unit: "VmRSS: 20480 kB" gives 20.
    if (line.starts_with(key)) return std::stod(line.substr(key.size())) / 1024;
  }
  throw std::runtime_error("the system does not report " + key);
}

// Gives back what the witness generator has freed, so that the prover cannot reuse it unseen, and forgets its peak.
void reset_peak_memory() {
  malloc_trim(0);
  // Writing 5 lowers VmHWM to the present resident size. The flush forces the write here, so that
  // a refusal shows in the stream's state.
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) {
    throw std::runtime_error("the peak of memory cannot be reset");
  }
}

CallTime time_so_far() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {Seconds(Clock::now().time_since_epoch()).count(), usage.ru_minflt + usage.ru_majflt};
}

struct TimedProof {
  std::vector<std::uint8_t> proof;
  CallTime time;
};

TimedProof timed_proof(std::span<const std::uint8_t> bundle, const test::StatementWitness& witness) {
  const CallTime start = time_so_far();
  test::ProveOutcome outcome = test::prove(bundle, witness);
  const CallTime end = time_so_far();
  if (!outcome.ok()) throw std::runtime_error("the proof failed: " + outcome.message);
  return {std::move(outcome.proof), {end.seconds - start.seconds, end.page_faults - start.page_faults}};
}

// A call that ends before the request has no delay.
double cancellation_delay(std::span<const std::uint8_t> bundle, const test::StatementWitness& witness, Seconds after) {
  const std::unique_ptr<std::uint8_t, decltype(&zorvek_cancel_free)> flag(zorvek_cancel_new(), zorvek_cancel_free);
  Clock::time_point requested;
  std::thread canceller([&] {
    std::this_thread::sleep_for(after);
    requested = Clock::now();
    zorvek_cancel_request(flag.get());
  });
  const test::ProveOutcome outcome = test::prove(bundle, witness, test::TEST_LABEL, flag.get());
  // Taken before the join, which may still have to wait for a sleeping canceller.
  const Clock::time_point returned = Clock::now();
  // After the join, requested can be read without a race and the flag has no other user.
  canceller.join();
  if (!outcome.ok() && outcome.status != ZORVEK_STATUS_CANCELLED) throw std::runtime_error(outcome.message);
  return std::max(0.0, Seconds(returned - requested).count());
}

}  // namespace

ProofCost measure_proofs(const test::Statement& statement, std::size_t calls) {
  const std::vector<std::uint8_t> bundle = statement.bundle();
  ProofCost cost{.product_time = product_time()};

  reset_peak_memory();
  // The statement and its witness are already resident, so they count in the baseline and not in
  // what the proof adds.
  const double resident = status_mebibytes("VmRSS:");
  TimedProof last = timed_proof(bundle, statement.witness);
  // Read before the later calls, which could raise the peak while the last proof is still held.
  cost.added_mebibytes = status_mebibytes("VmHWM:") - resident;
  cost.seconds = last.time.seconds;

  for (std::size_t call = 1; call < calls; ++call) {
    last = timed_proof(bundle, statement.witness);
    cost.seconds = std::min(cost.seconds, last.time.seconds);
  }
  cost.proof_bytes = last.proof.size();
  const std::string rejection = test::rejection(bundle, test::TEST_LABEL, last.proof);
  if (!rejection.empty()) throw std::runtime_error("the proof was rejected: " + rejection);
  return cost;
}

std::array<CallTime, 2> measure_first_calls(const test::Statement& statement) {
  const std::vector<std::uint8_t> bundle = statement.bundle();
  // One heap for all threads and sizes, which never shrinks.
  mallopt(M_ARENA_MAX, 1);
  // Large blocks then come from the heap too, instead of mappings that go back to the system when
  // freed and fault again.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  // Filling 64 MiB with ones touches its pages, and freeing them leaves them resident for both
  // calls.
  benchmark::DoNotOptimize(std::vector<std::uint8_t>(std::size_t{64} << 20, 1).data());
  // Braces evaluate from left to right, so the first element is the first call.
  return {timed_proof(bundle, statement.witness).time, timed_proof(bundle, statement.witness).time};
}

CancellationCost measure_cancellation(const test::Statement& statement, std::size_t moments) {
  const std::vector<std::uint8_t> bundle = statement.bundle();
  const auto proof_seconds = [&] { return timed_proof(bundle, statement.witness).time.seconds; };
  CancellationCost cost{.proof_seconds = std::min(proof_seconds(), proof_seconds())};
  for (std::size_t i = 0; i < moments; ++i) {
    // With 25 moments the requests fall at 0, 0.04 and so on up to 0.96.
    const double moment = static_cast<double>(i) / static_cast<double>(moments);
    const double delay = cancellation_delay(bundle, statement.witness, Seconds(moment * cost.proof_seconds));
    if (delay > cost.worst_delay) cost = {cost.proof_seconds, delay, moment};
  }
  return cost;
}

}  // namespace zorvek::bench
