// The kernels of the built-in chiplets, which no mutation of a small bundle reaches. A main table repeats a chiplet's
// constraints and hints at them, so that the kernel is bound, but its height, its storage and its pins are the input's,
// and its cells are random. The call must end in a proof or in status 9.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <vector>

#include "base/bits.h"
#include "chiplets/registry.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/statement.h"

using namespace zorvek;
using namespace zorvek::test;

namespace {

constexpr std::size_t MAX_VIRTUAL_CELLS = std::size_t{1} << 19;

const ChipletDef& builtin_chiplet(std::size_t choice) {
  static std::map<std::size_t, ChipletDef> built;
  const std::span entries = ChipletRegistry::builtin().entries();
  const auto [chiplet, is_new] = built.try_emplace(choice % entries.size());
  if (is_new) chiplet->second = entries[chiplet->first].definition().value();
  return chiplet->second;
}

// The same virtual columns, one in `rarity` of another type, and runs of bits in words of any width or in no word.
void store_differently(TableDef& table, std::size_t rarity, Random& random) {
  std::vector<ColumnType>& types = table.virtual_column_layout;
  for (ColumnType& type : types) {
    if (random.below(rarity) == 0) type = static_cast<ColumnType>(random.below(6));
  }
  VirtualExpanderBuilder builder;
  table.column_layout.clear();
  auto word = static_cast<ColumnType>(random.below(5));
  for (std::span rest(types); !rest.empty();) {
    if (random.below(16) == 0) word = static_cast<ColumnType>(random.below(5));
    const std::size_t bits = column_type_bits(word);
    const bool packs = bits > 1 && bits <= rest.size() &&
                       std::ranges::all_of(rest.first(bits), [](ColumnType type) { return type == ColumnType::Bit; });
    packs ? builder.expand_bits(1, word) : builder.pass_through(1, rest[0]);
    table.column_layout.push_back(packs ? word : rest[0]);
    rest = rest.subspan(packs ? bits : 1);
  }
  table.virtual_expander = builder.build().value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return -1;
  Random random(load_unaligned<std::uint64_t>(data));
  const ChipletDef& chiplet = builtin_chiplet(data[0]);

  Statement statement{.program = {.main = chiplet, .num_rows = pow2(data[1] % 10)}};
  while (statement.program.num_rows * chiplet.num_columns > MAX_VIRTUAL_CELLS) statement.program.num_rows /= 2;
  statement.config.zero_knowledge = data[2] % 4 == 0;
  TableDef& table = statement.program.main;
  // Declared, as a main table's are, so that they can be changed.
  table.virtual_column_layout = table.virtual_types();
  table.types_from_expander = false;
  table.fixed_columns.clear();
  table.permutation_checks.clear();
  table.boundary_constraints.clear();
  table.inline_chiplets = {chiplet};
  table.inline_chiplet_kernels = {{0, 0, 0}};

  const std::uint8_t storage = data[3] % 4;
  if (storage == 1) store_differently(table, pow2(data[4] % 20), random);
  if (storage >= 2) table.virtual_expander.reset(), table.column_layout = table.virtual_column_layout;
  if (data[5] % 4 == 0) table.fixed_columns = {{FirstRowShape{}, random.below(table.num_columns)}};

  // Without an expander, nothing compares the witness's types with the layout.
  TableDef witness_layout{.column_layout = table.column_layout};
  for (ColumnType& type : witness_layout.column_layout) {
    if (storage == 3 && random.below(pow2(data[4] % 12)) == 0) type = static_cast<ColumnType>(random.below(6));
  }
  statement.witness.main = random_witness(witness_layout, statement.program.num_rows, random);

  const ProveOutcome outcome = prove(statement);
  if (outcome.ok() || outcome.status == ZORVEK_STATUS_PROVER_ERROR) return 0;
  std::fprintf(stderr, "status %u: %s\n", outcome.status, outcome.message.c_str());
  std::abort();
}
