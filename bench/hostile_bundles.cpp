// Hostile bundles: small inputs that ask the prover for much time or memory. Each case is built in memory, then proved
// by one call of zorvek_prove in a child process whose address space is limited; the parent enforces a timeout and
// reports the status, the message, the time of the call and the child's peak of resident memory.
//
//   zorvek_hostile_bench [--timeout SECONDS] [--threads N] [--limit-mib MIB] [NAME]
//
// NAME keeps the cases whose names contain it. The defaults are 120 s, one worker (ZORVEK_THREADS) and 6 GiB. The
// library is linked dynamically, so LD_LIBRARY_PATH chooses the build that is measured. The peak includes what the
// child inherits; "base" is the peak that it had reached before the call.
#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bundle_generated.h"
#include "interface/bundle/decode.h"
#include "program/circuit_builder.h"
#include "support/chiplets/int_arith.h"
#include "support/chiplets/requests.h"
#include "support/statement.h"

namespace zorvek::bench {
namespace {

using test::StatementWitness;
using test::TableWitness;

struct HostileInput {
  std::vector<std::uint8_t> bundle;
  StatementWitness witness;
};

struct HostileCase {
  const char* name;
  const char* title;
  std::function<HostileInput()> make;
};

// A main table of `width` zero columns of B32, with one constraint: the root of `ast`.
HostileInput single_table(std::string name, std::size_t width, ConstraintAst ast, std::uint64_t num_rows = 16) {
  Program program;
  program.main.name = std::move(name);
  program.main.num_columns = width;
  program.main.column_layout.assign(width, ColumnType::B32);
  program.main.virtual_column_layout = program.main.column_layout;
  program.main.constraint_ast = std::move(ast);
  program.num_rows = num_rows;
  HostileInput input{test::write_bundle(program, test::quick_config(false)), {}};
  input.witness.main = TableWitness(program.main.column_layout, num_rows);
  return input;
}

// x, y and w; p = x y and q = x w; s1 = p + q, s2 = q + s1 and s_k = s_{k-2} + s_{k-1} up to s62, the one root. A
// tree that copies every shared node grows like the Fibonacci numbers.
HostileInput shared_sums() {
  ConstraintAst ast;
  const NodeId x = ast.cell(0), y = ast.cell(1), w = ast.cell(2);
  const NodeId p = ast.mul(x, y), q = ast.mul(x, w);
  NodeId before = q, last = ast.add(p, q);
  for (int k = 2; k <= 62; ++k) before = std::exchange(last, ast.add(before, last));
  ast.add_root(last);
  return single_table("shared_sums", 3, std::move(ast));
}

// x y (c_1 + c_1') ... (c_300 + c_300'), where every c + c' is one: each factor doubles a product that expands its
// sums.
HostileInput constant_factors() {
  ConstraintAst ast;
  NodeId product = ast.mul(ast.cell(0), ast.cell(1));
  for (std::uint64_t k = 0; k < 300; ++k) {
    const std::uint64_t c = 2 * k + 2;
    product = ast.mul(product, ast.add(ast.constant(c), ast.constant(c ^ 1)));
  }
  ast.add_root(product);
  return single_table("constant_factors", 2, std::move(ast));
}

// (x y + z) S_1 ... S_6, each S a sum of twelve products of two columns that nothing else reads: degree 14, and 12^6
// products once expanded.
HostileInput wide_products() {
  ConstraintAst ast;
  NodeId root = ast.add(ast.mul(ast.cell(0), ast.cell(1)), ast.cell(2));
  std::size_t column = 3;
  for (int factor = 0; factor < 6; ++factor) {
    std::vector<NodeId> products;
    for (int term = 0; term < 12; ++term, column += 2)
      products.push_back(ast.mul(ast.cell(column), ast.cell(column + 1)));
    root = ast.mul(root, ast.sum(std::move(products)));
  }
  ast.add_root(root);
  return single_table("wide_products", column, std::move(ast));
}

// One chiplet definition whose expander reads 65,536 B64 words as bits sixteen times over (2^26 virtual columns),
// listed 12 times in chiplet_defs by one shared offset. The call passes no chiplet witness, and the bundle has no
// chiplet traces.
HostileInput shared_wide_chiplets() {
  constexpr std::uint32_t words = 65536;
  constexpr std::uint32_t reads = 16;
  flatbuffers::FlatBufferBuilder fbb;
  const auto one_cell_ast = [&] {
    const std::vector<flatbuffers::Offset<wire::AstNode>> nodes{wire::CreateAstNode(fbb, wire::AstNodeTag::Cell, 0)};
    const std::vector<std::uint32_t> roots{0};
    return wire::CreateConstraintAstDirect(fbb, &nodes, &roots);
  };

  std::vector<flatbuffers::Offset<wire::ExpansionEntry>> entries{
      wire::CreateExpansionEntry(fbb, wire::ExpansionKind::ExpandBits, words, wire::ColumnType::B64)};
  for (std::uint32_t read = 1; read < reads; ++read) {
    entries.push_back(
        wire::CreateExpansionEntry(fbb, wire::ExpansionKind::ReuseExpandBits, words, wire::ColumnType::B64, 0));
  }
  const std::vector<wire::ColumnType> words_layout(words, wire::ColumnType::B64);
  const auto name = fbb.CreateString("wide");
  const auto layout = fbb.CreateVector(words_layout);
  const auto expander = wire::CreateVirtualExpander(fbb, fbb.CreateVector(entries));
  const auto chiplet_ast = one_cell_ast();
  wire::ChipletDefBuilder chiplet(fbb);
  chiplet.add_name(name);
  chiplet.add_num_columns(words * 64 * reads);
  chiplet.add_column_layout(layout);
  chiplet.add_virtual_expander(expander);
  chiplet.add_constraint_ast(chiplet_ast);
  const auto definition = chiplet.Finish();

  const std::vector<flatbuffers::Offset<wire::ChipletDef>> defs(12, definition);
  const std::vector<wire::ColumnType> main_layout{wire::ColumnType::B32};
  const auto chiplet_defs = fbb.CreateVector(defs);
  const auto main_name = fbb.CreateString("shared_wide_chiplets");
  const auto main_layout_offset = fbb.CreateVector(main_layout);
  const auto main_ast = one_cell_ast();
  const auto main_trace =
      wire::CreateTrace(fbb, fbb.CreateVector(std::vector<flatbuffers::Offset<wire::TraceColumn>>()), 1);
  const ProverConfig config = test::quick_config(false);
  const auto wire_config = wire::CreateProverConfig(
      fbb, static_cast<std::uint32_t>(config.num_queries), static_cast<std::uint32_t>(config.min_security_bits),
      static_cast<std::uint32_t>(config.outer_queries), config.zero_knowledge,
      static_cast<std::uint32_t>(config.log_inv_rate), static_cast<std::uint32_t>(config.fold_arity_log),
      static_cast<std::uint32_t>(config.early_stop_vars));
  constexpr std::uint64_t num_rows = 16;
  wire::ProgramBundleBuilder root(fbb);
  root.add_version(BUNDLE_WIRE_VERSION);
  root.add_name(main_name);
  root.add_num_columns(1);
  root.add_column_layout(main_layout_offset);
  root.add_constraint_ast(main_ast);
  root.add_chiplet_defs(chiplet_defs);
  root.add_num_rows(num_rows);
  root.add_main_trace(main_trace);
  root.add_config(wire_config);
  fbb.Finish(root.Finish());

  HostileInput input{{fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()}, {}};
  input.witness.main = TableWitness(std::vector<ColumnType>{ColumnType::B32}, num_rows);
  return input;
}

// The 32-bit integer chiplet inline, behind `before` zero Bit columns and as many constraints of the table's own, with
// a hint for every other root and column offset up to the chiplet's: (before + 1)^2 - 1 distinct places where the
// table does not hold it, besides the one where it does.
HostileInput unmatched_hints() {
  constexpr std::size_t before = 447;
  test::Random random(3);
  const std::vector<test::IntOperation> operations = test::random_int_operations(32, 4, random);
  const TableWitness chiplet_witness = test::int_arith_witness(32, operations);

  auto circuit = CircuitBuilder::create("unmatched_hints", chiplet_witness.num_rows()).value();
  const ColRange extra = circuit.columns(before, ColumnType::Bit);
  for (std::size_t k = 0; k < before; ++k) circuit.assert_zero(circuit.cell(extra.start + k));
  const std::size_t first_column = circuit.physical_width();
  circuit.inline_chiplet(test::int_arith_definition(32, operations.size()));

  test::Statement statement = test::statement_of(std::move(circuit).build().value());
  TableDef& main = statement.program.main;
  for (std::size_t column = 0; column < chiplet_witness.num_columns(); ++column) {
    const std::span<std::uint8_t> cells = statement.witness.main.bytes(first_column + column);
    std::copy_n(chiplet_witness.view(column).data, cells.size(), cells.begin());
  }
  const InlineKernelHint held = main.inline_chiplet_kernels.at(0);
  for (std::size_t root = 0; root <= held.root_offset; ++root) {
    for (std::size_t column = 0; column <= held.column_offset; ++column) {
      if (root != held.root_offset || column != held.column_offset)
        main.inline_chiplet_kernels.push_back({0, root, column});
    }
  }
  return {statement.bundle(), std::move(statement.witness)};
}

// A chain of 2^20 nodes, c_k added to the sum so far: more tables than a bundle may hold.
HostileInput million_tables() {
  ConstraintAst ast;
  NodeId chain = ast.cell(0);
  for (std::uint64_t k = 1; 2 * k < (std::uint64_t{1} << 20); ++k) chain = ast.add(chain, ast.constant(k));
  ast.add_root(chain);
  return single_table("million_tables", 1, std::move(ast));
}

const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases{
      {"1a", "62 shared sums over x y and x w", shared_sums},
      {"1b", "x y times 300 factors c + c' = 1", constant_factors},
      {"1c", "(x y + z) times six sums of 12 products", wide_products},
      {"2", "one 2^26-column chiplet listed 12 times", shared_wide_chiplets},
      {"3", "inline 32-bit integers, unmatched hints", unmatched_hints},
      {"5", "a million tables", million_tables},
  };
  return cases;
}

struct Settings {
  int timeout_seconds = 120;
  int threads = 1;
  std::uint64_t limit_mib = 6144;
  std::string filter;
};

struct Outcome {
  std::string status;  // a number, or "-" when the call did not end
  std::string message;
  double milliseconds = 0;
  double peak_mib = 0;
  double base_mib = 0;
};

// In the child: the peak so far, the status, the time of the call and the message, in that order.
[[noreturn]] void prove_in_child(const HostileInput& input, const Settings& settings, int out) {
  setenv("ZORVEK_THREADS", std::to_string(settings.threads).c_str(), 1);
  const rlim_t limit = settings.limit_mib << 20;
  const rlimit address_space{limit, limit};
  if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(EXIT_FAILURE);
  const test::HostWitness host(input.witness);
  const std::array<std::uint8_t, ZORVEK_SEED_BYTES> seed{1, 2, 3};
  constexpr std::string_view label = "hostile";

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::string report(reinterpret_cast<const char*>(&usage.ru_maxrss), sizeof usage.ru_maxrss);
  if (write(out, report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(EXIT_FAILURE);

  FfiError* error = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t status =
      zorvek_prove(input.bundle.data(), input.bundle.size(), host.main.data(), host.main.size(), host.chiplets.data(),
                   host.chiplets.size(), reinterpret_cast<const std::uint8_t*>(label.data()), label.size(), seed.data(),
                   nullptr, nullptr, nullptr, &error);
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  report.assign(reinterpret_cast<const char*>(&status), sizeof status);
  report.append(reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
  if (error != nullptr) report += zorvek_error_message(error);
  zorvek_free_error(error);
  std::size_t written = 0;
  while (written < report.size()) {
    const ssize_t step = write(out, report.data() + written, report.size() - written);
    if (step <= 0) _exit(EXIT_FAILURE);
    written += static_cast<std::size_t>(step);
  }
  _exit(EXIT_SUCCESS);
}

template <class T>
T read_at(const std::string& bytes, std::size_t at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

Outcome run_case(const HostileInput& input, const Settings& settings) {
  std::array<int, 2> channel{};
  std::fflush(stdout);
  if (pipe(channel.data()) != 0) return {"-", "no pipe"};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return {"-", "no child process"};
  if (child == 0) {
    close(channel[0]);
    prove_in_child(input, settings, channel[1]);
  }
  close(channel[1]);

  // Read until the child closes its end or the time is up.
  const auto deadline = start + std::chrono::seconds(settings.timeout_seconds);
  std::string report;
  bool timed_out = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd ready{channel[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) continue;
    std::array<char, 4096> chunk{};
    const ssize_t got = read(channel[0], chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(chunk.data(), static_cast<std::size_t>(got));
  }
  if (timed_out) kill(child, SIGKILL);
  close(channel[0]);

  int wait_status = 0;
  rusage usage{};
  while (wait4(child, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  Outcome outcome;
  outcome.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;  // in KiB on Linux
  if (report.size() >= sizeof(long)) outcome.base_mib = static_cast<double>(read_at<long>(report, 0)) / 1024;
  constexpr std::size_t result_at = sizeof(long);
  constexpr std::size_t message_at = result_at + sizeof(std::uint32_t) + sizeof(double);
  if (report.size() >= message_at) {
    outcome.status = std::to_string(read_at<std::uint32_t>(report, result_at));
    outcome.milliseconds = read_at<double>(report, result_at + sizeof(std::uint32_t));
    outcome.message = report.substr(message_at);
    return outcome;
  }
  outcome.status = "-";
  outcome.milliseconds = elapsed;
  if (timed_out) {
    outcome.message = "still running after " + std::to_string(settings.timeout_seconds) + " s";
  } else if (WIFSIGNALED(wait_status)) {
    outcome.message = std::string("killed by signal ") + strsignal(WTERMSIG(wait_status));
  } else {
    outcome.message = "exited with " + std::to_string(WEXITSTATUS(wait_status)) + " before it reported";
  }
  return outcome;
}

std::optional<Settings> parse(int argc, char** argv) {
  Settings settings;
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    const bool has_value = at + 1 < argc;
    if (argument == "--timeout" && has_value) {
      settings.timeout_seconds = std::atoi(argv[++at]);
    } else if (argument == "--threads" && has_value) {
      settings.threads = std::atoi(argv[++at]);
    } else if (argument == "--limit-mib" && has_value) {
      settings.limit_mib = std::strtoull(argv[++at], nullptr, 10);
    } else if (!argument.starts_with("-") && settings.filter.empty()) {
      settings.filter = argument;
    } else {
      return std::nullopt;
    }
  }
  if (settings.timeout_seconds <= 0 || settings.threads <= 0 || settings.limit_mib == 0) return std::nullopt;
  return settings;
}

}  // namespace
}  // namespace zorvek::bench

int main(int argc, char** argv) {
  using namespace zorvek::bench;
  const std::optional<Settings> settings = parse(argc, argv);
  if (!settings) {
    std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--threads N] [--limit-mib MIB] [NAME]\n", argv[0]);
    return EXIT_FAILURE;
  }
  Dl_info library{};
  const bool found = dladdr(reinterpret_cast<void*>(&zorvek_prove), &library) != 0 && library.dli_fname != nullptr;
  std::printf("%s %s, %d worker(s), %llu MiB of address space, at most %d s a call\n",
              found ? library.dli_fname : "libzorvek", zorvek_version(), settings->threads,
              static_cast<unsigned long long>(settings->limit_mib), settings->timeout_seconds);
  std::printf("%-4s %-42s %10s %6s %10s %9s %8s  %s\n", "case", "", "bytes", "status", "ms", "peak MiB", "base MiB",
              "message");
  for (const HostileCase& hostile : hostile_cases()) {
    if (std::string_view(hostile.name).find(settings->filter) == std::string_view::npos) continue;
    std::size_t bytes = 0;
    const Outcome outcome = [&] {
      const HostileInput input = hostile.make();
      bytes = input.bundle.size();
      return run_case(input, *settings);
    }();
    std::printf("%-4s %-42s %10zu %6s %10.0f %9.0f %8.0f  %s\n", hostile.name, hostile.title, bytes,
                outcome.status.c_str(), outcome.milliseconds, outcome.peak_mib, outcome.base_mib,
                outcome.message.c_str());
    std::fflush(stdout);
  }
  return EXIT_SUCCESS;
}
