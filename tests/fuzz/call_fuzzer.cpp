// Whole calls of zorvek_prove on mutated bundles, with random cells in a witness of the bundle's shape. Each must end
// in a proof or in a status with a message, and in status 7 only for exhausted memory. The heap is kept small.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "base/bits.h"
#include "fuzz/bundle_mutator.h"
#include "interface/bundle/decode.h"
#include "memory/heap.h"
#include "support/random.h"
#include "support/statement.h"

using namespace zorvek;
using namespace zorvek::test;

namespace {

constexpr std::size_t HEAP_BYTES = std::size_t{8} << 20;
constexpr std::size_t MAX_WITNESS_CELLS = std::size_t{1} << 13;

// A table without columns costs the host nothing at any height. `twist` may retype, add or drop a column.
TableWitness shaped_witness(std::vector<ColumnType> layout, std::size_t rows, std::uint8_t twist) {
  if (twist >= 0xF8) layout.resize(layout.size() + 1);
  if (twist >= 0xF0 && twist < 0xF8 && !layout.empty()) layout.pop_back();
  if (twist >= 0xC0 && twist < 0xF0 && !layout.empty()) {
    layout[twist / 6 % layout.size()] = static_cast<ColumnType>(twist % 6);
  }
  if (saturating_mul(rows, layout.size()) > MAX_WITNESS_CELLS) layout.clear();
  TableWitness table(layout, rows);
  Random random(twist);
  for (std::size_t column = 0; column < layout.size(); ++column) random.fill(table.bytes(column));
  return table;
}

// The trailer holds the heights of the chiplets and the twists. Zeros give the witnesses of the known answers' shape.
StatementWitness shaped_witness(const Program& program, std::span<const std::uint8_t, TRAILER_BYTES> trailer) {
  StatementWitness witness{shaped_witness(program.main.column_layout, program.num_rows, trailer[0]), {}};
  for (const ChipletDef& chiplet : program.chiplet_defs) {
    const std::size_t rows = pow2((trailer[2 + witness.chiplets.size() % 2] + 4) % 64);
    witness.chiplets.push_back(shaped_witness(chiplet.column_layout, rows, trailer[1]));
  }
  return witness;
}

bool is_allowed(std::uint32_t status, std::string_view message, std::size_t proof_len) {
  if (status == ZORVEK_STATUS_OK) return proof_len != 0;
  if (status == ZORVEK_STATUS_PANIC) return message == "out of memory";
  return !message.empty();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
  return mutate_bundle(data, size, max_size, seed);
}

// One worker keeps the coverage repeatable.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return setenv("ZORVEK_THREADS", "1", 0); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span input(data, size);
  const Result<DecodedBundle> bundle = decode_bundle(input);
  if (!bundle) return -1;
  const StatementWitness witness = shaped_witness(bundle->program, input.last<TRAILER_BYTES>());
  const HostWitness host(witness);

  const Seed seed;
  std::size_t proof_len = 0;
  FfiError* error = nullptr;
  heap::limit_growth(HEAP_BYTES);
  const std::uint32_t status =
      zorvek_prove(data, size, host.main.data(), host.main.size(), host.chiplets.data(), host.chiplets.size(), nullptr,
                   0, seed.data(), nullptr, nullptr, &proof_len, &error);
  heap::limit_growth(heap::UNLIMITED);

  const std::string_view message = error != nullptr ? zorvek_error_message(error) : "";
  if (!is_allowed(status, message, proof_len)) {
    std::fprintf(stderr, "status %u: %s\n", status, message.data());
    std::abort();
  }
  zorvek_free_error(error);
  return 0;
}
