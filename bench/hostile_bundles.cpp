// Hostile bundles: small inputs that ask the prover for much time or memory. Each case is built in memory, then proved
// by one call of zorvek_prove in a child process whose address space is limited; the parent enforces a timeout and
// reports the status, the message, the time of the call, the child's peak of resident memory, the size of the proof and
// whether the call kept to its case's limit.
//
//   zorvek_hostile_bench [--timeout SECONDS] [--threads N] [--limit-mib MIB] [--proofs DIR] [NAME]
//
// NAME keeps the cases whose names contain it. The defaults are 120 s, one worker (ZORVEK_THREADS) and 6 GiB. With
// --proofs, each proof is written to DIR/NAME.proof. The library is linked dynamically, so LD_LIBRARY_PATH chooses the
// build that is measured, and the proofs of two builds can be compared. The peak includes what the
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
#include <cmath>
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
#include <thread>
#include <utility>
#include <vector>

#include "base/check.h"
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

using ChipletOffset = flatbuffers::Offset<wire::ChipletDef>;

struct HostileInput {
  std::vector<std::uint8_t> bundle;
  StatementWitness witness;
  std::optional<std::chrono::milliseconds> cancel_after = {};  // request the call's flag that long into it
};

struct Outcome {
  std::string status;  // a number, or "-" when the call did not end
  std::string message;
  double milliseconds = 0;
  double peak_mib = 0;
  double base_mib = 0;
  std::uint64_t proof_bytes = 0;               // 0 without a proof
  std::optional<double> after_cancel_ms = {};  // from the request to the return, when the request came first

  bool ended() const { return status != "-"; }
  double added_mib() const { return peak_mib - base_mib; }
};

// What a case may cost, and whether an outcome kept to it.
struct Limit {
  const char* text;
  bool (*kept)(const Outcome&);
};

constexpr Limit QUICK{"1 s, 64 MiB", [](const Outcome& outcome) {
                        return outcome.ended() && outcome.milliseconds <= 1000 && outcome.added_mib() <= 64;
                      }};
constexpr Limit PROMPT_CANCEL{"cancel 100 ms", [](const Outcome& outcome) {
                                // A call that ends before its cancel had nothing to stop.
                                return outcome.ended() && (!outcome.after_cancel_ms || *outcome.after_cancel_ms <= 100);
                              }};
constexpr Limit PROVED{"a proof", [](const Outcome& outcome) { return outcome.proof_bytes > 0; }};
constexpr Limit PROOF_SIZED{"5 proof+64 MiB", [](const Outcome& outcome) {
                              const double proof_mib = static_cast<double>(outcome.proof_bytes) / (1 << 20);
                              return outcome.proof_bytes > 0 && outcome.added_mib() <= 5 * proof_mib + 64;
                            }};

struct HostileCase {
  const char* name;
  const char* title;
  std::function<HostileInput()> make;
  Limit limit;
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

// x y + z over three zero B32 columns of 2^22 rows: a tall table, for the cancels along its rows.
HostileInput tall_table() {
  ConstraintAst ast;
  ast.add_root(ast.add(ast.mul(ast.cell(0), ast.cell(1)), ast.cell(2)));
  return single_table("tall_table", 3, std::move(ast), std::uint64_t{1} << 22);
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

// The roots of a hand-written table: none, column 0, or the product of columns 0 and 1.
enum class Roots { None, Cell, Product };

flatbuffers::Offset<wire::ConstraintAst> wire_ast(flatbuffers::FlatBufferBuilder& fbb, Roots roots) {
  std::vector<flatbuffers::Offset<wire::AstNode>> nodes;
  if (roots != Roots::None) nodes.push_back(wire::CreateAstNode(fbb, wire::AstNodeTag::Cell, 0));
  if (roots == Roots::Product) {
    nodes.push_back(wire::CreateAstNode(fbb, wire::AstNodeTag::Cell, 1));
    nodes.push_back(wire::CreateAstNode(fbb, wire::AstNodeTag::Mul, 0, false, nullptr, 0, 1));
  }
  std::vector<std::uint32_t> root_nodes;
  if (!nodes.empty()) root_nodes.push_back(static_cast<std::uint32_t>(nodes.size() - 1));
  return wire::CreateConstraintAstDirect(fbb, &nodes, &root_nodes);
}

// A chiplet of `words` B64 physical columns, read by one entry of `first` (ExpandBits or PassThrough) and then again as
// bits by `reuses` entries. Its num_columns is the virtual width, which must fit the field's 32 bits.
ChipletOffset wide_chiplet(flatbuffers::FlatBufferBuilder& fbb, std::uint32_t words, wire::ExpansionKind first,
                           std::uint32_t reuses, Roots roots) {
  std::vector<flatbuffers::Offset<wire::ExpansionEntry>> entries{
      wire::CreateExpansionEntry(fbb, first, words, wire::ColumnType::B64)};
  for (std::uint32_t read = 0; read < reuses; ++read) {
    entries.push_back(
        wire::CreateExpansionEntry(fbb, wire::ExpansionKind::ReuseExpandBits, words, wire::ColumnType::B64, 0));
  }
  const std::uint64_t first_width = first == wire::ExpansionKind::ExpandBits ? std::uint64_t{64} * words : words;
  const std::uint64_t width = first_width + std::uint64_t{64} * words * reuses;
  ZORVEK_CHECK(std::in_range<std::uint32_t>(width), "the chiplet's virtual width does not fit num_columns");
  const std::vector<wire::ColumnType> words_layout(words, wire::ColumnType::B64);
  const auto name = fbb.CreateString("wide");
  const auto layout = fbb.CreateVector(words_layout);
  const auto expander = wire::CreateVirtualExpander(fbb, fbb.CreateVector(entries));
  const auto chiplet_ast = wire_ast(fbb, roots);
  wire::ChipletDefBuilder chiplet(fbb);
  chiplet.add_name(name);
  chiplet.add_num_columns(static_cast<std::uint32_t>(width));
  chiplet.add_column_layout(layout);
  chiplet.add_virtual_expander(expander);
  chiplet.add_constraint_ast(chiplet_ast);
  return chiplet.Finish();
}

// Finishes a bundle of 16 rows whose main table is one zero B32 column under a Cell root, or two under a Product, with
// the chiplet definitions and inline chiplets given (offsets may repeat) and a hint at root 0 and column 0 for each
// inline one. The bundle has no traces, and the witness no chiplets.
HostileInput wide_bundle(flatbuffers::FlatBufferBuilder& fbb, const char* name, Roots roots,
                         const std::vector<ChipletOffset>& defs, const std::vector<ChipletOffset>& inlines,
                         bool zero_knowledge = false) {
  const std::vector<ColumnType> main_types(roots == Roots::Product ? 2 : 1, ColumnType::B32);
  const std::vector<wire::ColumnType> main_layout(main_types.size(), wire::ColumnType::B32);
  const auto chiplet_defs = defs.empty() ? 0 : fbb.CreateVector(defs);
  const auto inline_chiplets = inlines.empty() ? 0 : fbb.CreateVector(inlines);
  std::vector<flatbuffers::Offset<wire::InlineChipletKernel>> hints;
  for (std::uint32_t index = 0; index < inlines.size(); ++index) {
    hints.push_back(wire::CreateInlineChipletKernel(fbb, index, 0, 0));
  }
  const auto inline_chiplet_kernels = hints.empty() ? 0 : fbb.CreateVector(hints);
  const auto main_name = fbb.CreateString(name);
  const auto main_layout_offset = fbb.CreateVector(main_layout);
  const auto main_ast = wire_ast(fbb, roots);
  const auto main_trace =
      wire::CreateTrace(fbb, fbb.CreateVector(std::vector<flatbuffers::Offset<wire::TraceColumn>>()), 1);
  const ProverConfig config = test::quick_config(zero_knowledge);
  const auto wire_config = wire::CreateProverConfig(
      fbb, static_cast<std::uint32_t>(config.num_queries), static_cast<std::uint32_t>(config.min_security_bits),
      static_cast<std::uint32_t>(config.outer_queries), config.zero_knowledge,
      static_cast<std::uint32_t>(config.log_inv_rate), static_cast<std::uint32_t>(config.fold_arity_log),
      static_cast<std::uint32_t>(config.early_stop_vars));
  constexpr std::uint64_t num_rows = 16;
  wire::ProgramBundleBuilder root(fbb);
  root.add_version(BUNDLE_WIRE_VERSION);
  root.add_name(main_name);
  root.add_num_columns(static_cast<std::uint32_t>(main_types.size()));
  root.add_column_layout(main_layout_offset);
  root.add_constraint_ast(main_ast);
  root.add_chiplet_defs(chiplet_defs);
  root.add_inline_chiplets(inline_chiplets);
  root.add_inline_chiplet_kernels(inline_chiplet_kernels);
  root.add_num_rows(num_rows);
  root.add_main_trace(main_trace);
  root.add_config(wire_config);
  fbb.Finish(root.Finish());

  HostileInput input{{fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()}, {}};
  input.witness.main = TableWitness(main_types, num_rows);
  return input;
}

// One chiplet definition whose expander reads 65,536 B64 words as bits sixteen times over (2^26 virtual columns),
// listed 12 times in chiplet_defs by one shared offset. The call passes no chiplet witness, and the bundle has no
// chiplet traces.
HostileInput shared_wide_chiplets() {
  flatbuffers::FlatBufferBuilder fbb;
  const ChipletOffset chiplet = wide_chiplet(fbb, 65536, wire::ExpansionKind::ExpandBits, 15, Roots::Cell);
  return wide_bundle(fbb, "shared_wide_chiplets", Roots::Cell, std::vector(12, chiplet), {});
}

// x y over two B32 columns, with an inline chiplet without constraints whose expander reads 50,000 B64 words once as
// they are and 1,300 times as bits (4,160,050,000 virtual columns), listed `copies` times by one shared offset. Each
// entry has a vtable of its own: the decoder examines a vtable at every reference to an entry, and with one shared by
// all of them, 14 listings would pass its budget of 16 times the bundle's length.
HostileInput inline_wide_chiplets(std::size_t copies) {
  flatbuffers::FlatBufferBuilder fbb;
  fbb.DedupVtables(false);
  const ChipletOffset chiplet = wide_chiplet(fbb, 50000, wire::ExpansionKind::PassThrough, 1300, Roots::None);
  return wide_bundle(fbb, "inline_wide_chiplets", Roots::Product, {}, std::vector(copies, chiplet));
}

// One chiplet definition of `words` B64 words, read as bits by a fresh entry and `reuses` more, under the constraint
// that its column 0 is zero; the witness gives it one row of zeros.
HostileInput one_row_wide_chiplet(std::uint32_t words, std::uint32_t reuses, bool zero_knowledge = false) {
  flatbuffers::FlatBufferBuilder fbb;
  const ChipletOffset chiplet = wide_chiplet(fbb, words, wire::ExpansionKind::ExpandBits, reuses, Roots::Cell);
  HostileInput input = wide_bundle(fbb, "one_row_wide_chiplet", Roots::Cell, {chiplet}, {}, zero_knowledge);
  input.witness.chiplets.emplace_back(std::vector<ColumnType>(words, ColumnType::B64), 1);
  return input;
}

// x y over two B32 columns, the first of which the witness passes as a column of B64 cells.
HostileInput wide_witness_column() {
  ConstraintAst ast;
  ast.add_root(ast.mul(ast.cell(0), ast.cell(1)));
  HostileInput input = single_table("wide_witness_column", 2, std::move(ast));
  input.witness.main = TableWitness(std::vector{ColumnType::B64, ColumnType::B32}, 16);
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

HostileInput cancelled(HostileInput input, int milliseconds) {
  input.cancel_after = std::chrono::milliseconds(milliseconds);
  return input;
}

const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases{
      {"1a", "62 shared sums over x y and x w", shared_sums, QUICK},
      {"1b", "x y times 300 factors c + c' = 1", constant_factors, QUICK},
      {"1c", "(x y + z) times six sums of 12 products", wide_products, QUICK},
      {"2", "one 2^26-column chiplet listed 12 times", shared_wide_chiplets, QUICK},
      {"3", "inline 32-bit integers, unmatched hints", unmatched_hints, QUICK},
      {"5", "a million tables", million_tables, QUICK},
      {"6a", "one inline chiplet of 4.2e9 columns", [] { return inline_wide_chiplets(1); }, QUICK},
      {"6b", "the same, listed 14 times", [] { return inline_wide_chiplets(14); }, QUICK},
      {"7", "the same, listed twice, cancelled at 0.3 s", [] { return cancelled(inline_wide_chiplets(2), 300); },
       PROMPT_CANCEL},
      {"7b", "the chiplet of case 9, cancelled at 0.1 s",
       [] { return cancelled(one_row_wide_chiplet(1024, 100), 100); }, PROMPT_CANCEL},
      {"7c", "the same, cancelled at 0.5 s", [] { return cancelled(one_row_wide_chiplet(1024, 100), 500); },
       PROMPT_CANCEL},
      {"7d", "the same, cancelled at 1 s", [] { return cancelled(one_row_wide_chiplet(1024, 100), 1000); },
       PROMPT_CANCEL},
      {"7e", "the same, cancelled at 1.5 s", [] { return cancelled(one_row_wide_chiplet(1024, 100), 1500); },
       PROMPT_CANCEL},
      {"7f", "the chiplet of case 9z, cancelled at 1 s",
       [] { return cancelled(one_row_wide_chiplet(1024, 100, true), 1000); }, PROMPT_CANCEL},
      {"7g", "the same, cancelled at 4 s", [] { return cancelled(one_row_wide_chiplet(1024, 100, true), 4000); },
       PROMPT_CANCEL},
      {"7h", "the same, cancelled at 7.5 s", [] { return cancelled(one_row_wide_chiplet(1024, 100, true), 7500); },
       PROMPT_CANCEL},
      {"7i", "the same, cancelled at 9.5 s", [] { return cancelled(one_row_wide_chiplet(1024, 100, true), 9500); },
       PROMPT_CANCEL},
      {"7j", "the same, cancelled at 11 s", [] { return cancelled(one_row_wide_chiplet(1024, 100, true), 11000); },
       PROMPT_CANCEL},
      {"8", "a one-row chiplet of 2.1e9 columns", [] { return one_row_wide_chiplet(8192, 4000); }, QUICK},
      {"9", "a one-row chiplet of 6.6e6 columns", [] { return one_row_wide_chiplet(1024, 100); }, PROOF_SIZED},
      {"9z", "the same with zero knowledge", [] { return one_row_wide_chiplet(1024, 100, true); }, PROOF_SIZED},
      {"10", "a B32 column passed as B64", wide_witness_column, QUICK},
      {"11", "three B32 columns of 2^22 rows", tall_table, PROVED},
      {"11b", "the same, cancelled at 0.2 s", [] { return cancelled(tall_table(), 200); }, PROMPT_CANCEL},
      {"11c", "the same, cancelled at 0.6 s", [] { return cancelled(tall_table(), 600); }, PROMPT_CANCEL},
      {"11d", "the same, cancelled at 1.2 s", [] { return cancelled(tall_table(), 1200); }, PROMPT_CANCEL},
      {"11e", "the same, cancelled at 2.5 s", [] { return cancelled(tall_table(), 2500); }, PROMPT_CANCEL},
      {"11f", "the same, cancelled at 3.5 s", [] { return cancelled(tall_table(), 3500); }, PROMPT_CANCEL},
      {"11g", "the same, cancelled at 4.5 s", [] { return cancelled(tall_table(), 4500); }, PROMPT_CANCEL},
      {"11h", "the same, cancelled at 5.5 s", [] { return cancelled(tall_table(), 5500); }, PROMPT_CANCEL},
  };
  return cases;
}

struct Settings {
  int timeout_seconds = 120;
  int threads = 1;
  std::uint64_t limit_mib = 6144;
  std::string proof_dir;  // none when empty
  std::string filter;
};

// In the child: the peak so far, then the status, the time of the call, the proof's size, when the cancel was requested
// (milliseconds into the call, or -1 when the call had ended before) and the message.
[[noreturn]] void prove_in_child(const char* name, const HostileInput& input, const Settings& settings, int out) {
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

  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  std::uint8_t* const flag = input.cancel_after ? zorvek_cancel_new() : nullptr;
  Clock::time_point requested{};
  std::thread canceller;
  if (input.cancel_after) {
    canceller = std::thread([&] {
      std::this_thread::sleep_for(*input.cancel_after);
      requested = Clock::now();
      zorvek_cancel_request(flag);
    });
  }
  FfiError* error = nullptr;
  std::uint8_t* proof = nullptr;
  std::size_t proof_size = 0;
  const auto start = Clock::now();
  const std::uint32_t status =
      zorvek_prove(input.bundle.data(), input.bundle.size(), host.main.data(), host.main.size(), host.chiplets.data(),
                   host.chiplets.size(), reinterpret_cast<const std::uint8_t*>(label.data()), label.size(), seed.data(),
                   flag, &proof, &proof_size, &error);
  const auto end = Clock::now();
  if (proof != nullptr && !settings.proof_dir.empty()) {
    std::FILE* file = std::fopen((settings.proof_dir + "/" + name + ".proof").c_str(), "wb");
    if (file == nullptr || std::fwrite(proof, 1, proof_size, file) != proof_size || std::fclose(file) != 0) {
      _exit(EXIT_FAILURE);
    }
  }
  zorvek_free_proof(proof, proof_size);
  if (canceller.joinable()) canceller.join();
  zorvek_cancel_free(flag);
  const double milliseconds = since(start, end);
  const double cancelled_at = input.cancel_after && requested < end ? since(start, requested) : -1;
  const std::uint64_t proof_bytes = status == ZORVEK_STATUS_OK ? proof_size : 0;
  report.assign(reinterpret_cast<const char*>(&status), sizeof status);
  report.append(reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
  report.append(reinterpret_cast<const char*>(&proof_bytes), sizeof proof_bytes);
  report.append(reinterpret_cast<const char*>(&cancelled_at), sizeof cancelled_at);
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

Outcome run_case(const char* name, const HostileInput& input, const Settings& settings) {
  std::array<int, 2> channel{};
  std::fflush(stdout);
  if (pipe(channel.data()) != 0) return {"-", "no pipe"};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return {"-", "no child process"};
  if (child == 0) {
    close(channel[0]);
    prove_in_child(name, input, settings, channel[1]);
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
  constexpr std::size_t status_at = sizeof(long);
  constexpr std::size_t milliseconds_at = status_at + sizeof(std::uint32_t);
  constexpr std::size_t proof_at = milliseconds_at + sizeof(double);
  constexpr std::size_t requested_at = proof_at + sizeof(std::uint64_t);
  constexpr std::size_t message_at = requested_at + sizeof(double);
  if (report.size() >= message_at) {
    outcome.status = std::to_string(read_at<std::uint32_t>(report, status_at));
    outcome.milliseconds = read_at<double>(report, milliseconds_at);
    outcome.proof_bytes = read_at<std::uint64_t>(report, proof_at);
    outcome.message = report.substr(message_at);
    if (input.cancel_after) {
      const double requested = read_at<double>(report, requested_at);
      if (requested >= 0) outcome.after_cancel_ms = outcome.milliseconds - requested;
      const std::string when = requested < 0
                                   ? "ended before the cancel"
                                   : std::to_string(std::lround(*outcome.after_cancel_ms)) + " ms after the cancel";
      outcome.message = outcome.message.empty() ? when : when + ": " + outcome.message;
    }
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
    } else if (argument == "--proofs" && has_value) {
      settings.proof_dir = argv[++at];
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
    std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--threads N] [--limit-mib MIB] [--proofs DIR] [NAME]\n",
                 argv[0]);
    return EXIT_FAILURE;
  }
  Dl_info library{};
  const bool found = dladdr(reinterpret_cast<void*>(&zorvek_prove), &library) != 0 && library.dli_fname != nullptr;
  std::printf("%s %s, %d worker(s), %llu MiB of address space, at most %d s a call\n",
              found ? library.dli_fname : "libzorvek", zorvek_version(), settings->threads,
              static_cast<unsigned long long>(settings->limit_mib), settings->timeout_seconds);
  std::printf("%-4s %-42s %10s %6s %10s %9s %8s %10s  %-14s %-7s %s\n", "case", "", "bytes", "status", "ms", "peak MiB",
              "base MiB", "proof", "limit", "verdict", "message");
  for (const HostileCase& hostile : hostile_cases()) {
    if (std::string_view(hostile.name).find(settings->filter) == std::string_view::npos) continue;
    std::size_t bytes = 0;
    const Outcome outcome = [&] {
      const HostileInput input = hostile.make();
      bytes = input.bundle.size();
      return run_case(hostile.name, input, *settings);
    }();
    const std::string proof = outcome.proof_bytes > 0 ? std::to_string(outcome.proof_bytes) : "-";
    std::printf("%-4s %-42s %10zu %6s %10.0f %9.0f %8.0f %10s  %-14s %-7s %s\n", hostile.name, hostile.title, bytes,
                outcome.status.c_str(), outcome.milliseconds, outcome.peak_mib, outcome.base_mib, proof.c_str(),
                hostile.limit.text, hostile.limit.kept(outcome) ? "within" : "over", outcome.message.c_str());
    std::fflush(stdout);
  }
  return EXIT_SUCCESS;
}
