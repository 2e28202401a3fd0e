// Whole proofs through zorvek_prove, with zero knowledge and 100 bits of security, against their budgets. Witness
// generation is not counted, the fastest of a few calls is reported, and one proof of each statement is verified.
//
//   zorvek_proof_bench               the whole report, each measurement in a child process
//   zorvek_proof_bench NAME [CALLS]  one statement in this process, for a profiler; ZORVEK_THREADS defaults to 1
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "measure.h"
#include "support/chiplets/int_arith.h"
#include "support/chiplets/keccak.h"
#include "support/chiplets/modexp.h"
#include "support/chiplets/ntt.h"
#include "support/chiplets/poly_arith.h"
#include "support/chiplets/sha256.h"

namespace zorvek::bench {
namespace {

// One row of the report. The operations are both the argument of make and the divisor of the
// measured time. A plain function pointer lets the tables be constexpr, with no witness built
// until statement() is called.
struct Workload {
  const char* name;
  const char* title;
  std::size_t operations;
  test::Statement (*make)(std::size_t operations);
  std::size_t calls;
  double time_budget = 0;    // product-times an operation, with one worker; 0 for none
  double memory_budget = 0;  // MiB; 0 for none

  test::Statement statement() const {
    test::Statement made = make(operations);
    made.config = test::config_100_bits(true);
    return made;
  }
};

test::Statement keccak(std::size_t count) { return test::keccak_permutations_statement(count); }
// The count is ignored here and in product(), so their entries must say 1 operation for the time
// of each to come out right.
test::Statement modexp(std::size_t /*count*/) { return test::modexp_benchmark_statement(); }
test::Statement product(std::size_t /*count*/) { return test::product_statement(2); }

// The rounds are a template argument so that each instance fits the plain function pointer in
// Workload.
template <std::size_t ROUNDS_PER_ROW>
test::Statement sha256(std::size_t count) {
  return test::sha256_statement(test::random_sha256_blocks(count), ROUNDS_PER_ROW);
}

// The order matters: KECCAK and SMALLEST are picked by position, and report_growth() takes the
// cost of entry 0 as its base. Budgets left out stay 0.
constexpr std::array<Workload, 8> STATEMENTS{{
    {"keccak", "Keccak-f x 1,310 (2^15 rows)", 1310, keccak, 3, 200e3, 160},
    {"sha256", "SHA-256 x 4,096, 4 rounds a row", 4096, sha256<4>, 2, 400e3, 200},
    {"integers", "64-bit operations x 2^18", 1 << 18, test::int_arith_benchmark_statement, 2, 12e3},
    {"modexp", "one modexp", 1, modexp, 2, 1.2e9, 320},
    {"keccak_1", "one Keccak-f", 1, keccak, 10, 30e6},
    {"sha256_1", "one SHA-256, 1 round a row", 1, sha256<1>, 10, 16e6},
    {"transform", "one forward transform", 1, test::forward_transform_statement, 10},
    {"product", "one product with count 2", 1, product, 10},
}};
constexpr const Workload& KECCAK = STATEMENTS[0];
constexpr const Workload& SMALLEST = STATEMENTS[5];

// Each count is about twice the one before, starting from twice KECCAK's, so that memory can be
// compared with the row above.
constexpr std::array<Workload, 3> TALLER_KECCAKS{{
    {"keccak16", "Keccak-f x 2,621 (2^16 rows)", 2621, keccak, 2},
    {"keccak17", "Keccak-f x 5,242 (2^17 rows)", 5242, keccak, 2},
    {"keccak18", "Keccak-f x 10,485 (2^18 rows)", 10485, keccak, 2},
}};

// The result of measure(), computed by a child process with this many workers. The parent never proves.
template <class Measure>
auto in_child(int workers, Measure measure) {
  // The result crosses the pipe as raw bytes, so its type must be default-constructible and
  // trivially copyable, without pointers into the child.
  decltype(measure()) result;
  std::array<int, 2> channel{};
  // Text still buffered would be copied by the fork, and printed again by a child that fails and
  // leaves through main.
  std::fflush(stdout);
  const pid_t child = pipe(channel.data()) == 0 ? fork() : -1;
  if (child < 0) throw std::runtime_error("a child process cannot be started");
  if (child == 0) {
    // Set before the child's first proof, and replaces a value given by the caller.
    setenv("ZORVEK_THREADS", std::to_string(workers).c_str(), 1);
    result = measure();  // an exception reaches the child's own main
    // _exit keeps the child from going on with the parent's report. The results are a few numbers,
    // small enough for a single write to the pipe.
    _exit(write(channel[1], &result, sizeof result) == sizeof result ? EXIT_SUCCESS : EXIT_FAILURE);
  }
  // While the parent held this end open, read would wait forever for a child that died without
  // writing. With it closed, read returns 0 and the measurement counts as failed.
  close(channel[1]);
  const bool complete = read(channel[0], &result, sizeof result) == sizeof result;
  close(channel[0]);
  // Also ensures that the child is gone before the next measurement starts.
  waitpid(child, nullptr, 0);
  if (!complete) throw std::runtime_error("a measurement failed");
  return result;
}

ProofCost cost_in_child(const Workload& workload, int workers) {
  // The statement is made inside the lambda, so the witness is generated in the child and takes no
  // memory in the parent.
  return in_child(workers, [&] { return measure_proofs(workload.statement(), workload.calls); });
}

double seconds_each(const Workload& workload, const ProofCost& cost) {
  return cost.seconds / static_cast<double>(workload.operations);
}

// With commas between the thousands, and "-" for 0.
std::string figure(double value) {
  if (value == 0) return "-";
  std::string digits = std::to_string(std::llround(value));
  // Works from the right, so an insertion does not move the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567.
  for (std::size_t end = digits.size(); end > 3; end -= 3) digits.insert(end - 3, 1, ',');
  return digits;
}

void print_heading() {
  std::printf("%-32s %14s %14s %9s %10s %9s %6s %9s %7s\n", "statement", "product-times", "budget", "ms", "a second",
              "MiB added", "budget", "proof KiB", "unit ns");
}

void print_row(const Workload& workload, const ProofCost& cost) {
  const double each = seconds_each(workload, cost);
  // With a unit of 2 ns, a budget of 200,000 product-times allows 0.4 ms an operation. Going over
  // only marks the row and does not fail the run.
  const bool over = (workload.time_budget > 0 && each / cost.product_time > workload.time_budget) ||
                    (workload.memory_budget > 0 && cost.added_mebibytes > workload.memory_budget);
  std::printf("%-32s %14s %14s %9.1f %10.1f %9.1f %6s %9.1f %7.2f%s\n", workload.title,
              figure(each / cost.product_time).c_str(), figure(workload.time_budget).c_str(), cost.seconds * 1e3,
              1 / each, cost.added_mebibytes, figure(workload.memory_budget).c_str(),
              static_cast<double>(cost.proof_bytes) / 1024, cost.product_time * 1e9, over ? "  over budget" : "");
}

using Costs = std::array<ProofCost, STATEMENTS.size()>;

Costs report_one_worker() {
  std::printf("One worker. Product-times and the rate are those of one operation.\n");
  print_heading();
  Costs costs;
  // The assignment keeps the cost for the later reports while its row is printed, as soon as each
  // child ends.
  for (std::size_t i = 0; i < costs.size(); ++i) print_row(STATEMENTS[i], costs[i] = cost_in_child(STATEMENTS[i], 1));
  return costs;
}

// Entry i of alone must belong to STATEMENTS[i]. The speed-up is a ratio of plain seconds: 900 ms
// alone and 300 ms here give 3.00.
void report_four_workers(const Costs& alone) {
  std::printf("\nFour workers. The first statement should be at least 3 times as fast as with one.\n");
  std::printf("%-32s %9s %9s %9s\n", "statement", "ms", "speed-up", "MiB added");
  for (std::size_t i = 0; i < alone.size(); ++i) {
    const ProofCost cost = cost_in_child(STATEMENTS[i], 4);
    std::printf("%-32s %9.1f %9.2f %9.1f\n", STATEMENTS[i].title, cost.seconds * 1e3, alone[i].seconds / cost.seconds,
                cost.added_mebibytes);
  }
}

void report_growth(const ProofCost& base) {
  std::printf(
      "\nGrowth. A permutation should take at most 1.3 times its time at 2^15 rows, and memory at most double.\n");
  std::printf("%-32s %14s %13s %9s %15s\n", "statement", "product-times", "against 2^15", "MiB added", "against half");
  double previous_memory = base.added_mebibytes;
  for (const Workload& workload : TALLER_KECCAKS) {
    const ProofCost cost = cost_in_child(workload, 1);
    const double each = seconds_each(workload, cost);
    // Time is compared per permutation and with the base in every row, but memory with the row
    // above.
    std::printf("%-32s %14s %13.2f %9.1f %15.2f\n", workload.title, figure(each / cost.product_time).c_str(),
                each / seconds_each(KECCAK, base), cost.added_mebibytes, cost.added_mebibytes / previous_memory);
    previous_memory = cost.added_mebibytes;
  }
}

void report_first_call() {
  std::printf("\nThe first call, of %s. Page faults apart, it should cost at most 10 ms more.\n", SMALLEST.title);
  for (int process = 0; process < 3; ++process) {
    // A process has only one first call, so each sample needs a new child.
    const auto [first, second] = in_child(1, [] { return measure_first_calls(SMALLEST.statement()); });
    std::printf("first %.1f ms with %ld page faults, second %.1f ms with %ld\n", first.seconds * 1e3, first.page_faults,
                second.seconds * 1e3, second.page_faults);
  }
}

void report_cancellation() {
  constexpr std::size_t MOMENTS = 25;
  std::printf("\nCancellation of %s at %zu moments. The delay should be at most 20%% of a proof.\n", KECCAK.title,
              MOMENTS);
  // The child makes 27 calls: two plain proofs to learn the time, then one for each of the 25
  // moments.
  const CancellationCost cost = in_child(1, [] { return measure_cancellation(KECCAK.statement(), MOMENTS); });
  std::printf("worst delay %.1f ms, %.1f%% of %.1f ms, for the request at %.0f%%\n", cost.worst_delay * 1e3,
              100 * cost.worst_delay / cost.proof_seconds, cost.proof_seconds * 1e3, 100 * cost.worst_moment);
}

// The run with one worker comes first, because the next two reports are measured against its
// costs.
void report_all() {
  const Costs alone = report_one_worker();
  report_four_workers(alone);
  report_growth(alone[0]);
  report_first_call();
  report_cancellation();
}

// With `calls` 0, as many as in the whole report.
void report_one(std::string_view name, std::size_t calls) {
  // The final 0 keeps a value that is already set. The cancellation report still uses one worker,
  // since in_child() sets its own.
  setenv("ZORVEK_THREADS", "1", 0);
  if (name == "cancel") return report_cancellation();
  std::string names = "cancel";
  for (const auto list : {std::span<const Workload>(STATEMENTS), std::span<const Workload>(TALLER_KECCAKS)}) {
    for (const Workload& workload : list) {
      // Names are collected during the search, so a name that matches nothing ends in an error
      // that lists them all.
      names.append(", ").append(workload.name);
      if (name != workload.name) continue;
      print_heading();
      // Proves in this process, without a fork, so that a profiler sees the work.
      return print_row(workload, measure_proofs(workload.statement(), calls > 0 ? calls : workload.calls));
    }
  }
  throw std::runtime_error("the names are " + names);
}

}  // namespace
}  // namespace zorvek::bench

// This handler also serves a child whose measurement throws, since the fork copied the stack. The
// child prints the cause and exits, then the parent finds the pipe empty and reports a failed
// measurement. A CALLS argument that is not a number ends here too, through stoul.
int main(int argc, char** argv) try {
  if (argc > 1) {
    zorvek::bench::report_one(argv[1], argc > 2 ? std::stoul(argv[2]) : 0);
  } else {
    zorvek::bench::report_all();
  }
} catch (const std::exception& error) {
  std::fprintf(stderr, "zorvek_proof_bench: %s\n", error.what());
  return EXIT_FAILURE;
}
