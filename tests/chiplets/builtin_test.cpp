// What holds for all built-in chiplets alike. A kernel that is not found, or that declines a round, leaves the proof
// as it is, so only these tests notice.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "base/check.h"
#include "base/text.h"
#include "interface/bundle/decode.h"
#include "program/fingerprint.h"
#include "skip/skip_round_evaluator.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/chiplets/keccak.h"
#include "support/chiplets/ntt.h"
#include "support/chiplets/poly_arith.h"
#include "support/chiplets/sha256.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// A kernel is found by the fingerprint of the definition, so a change to a built-in chiplet's
// constraints needs a new key and perhaps a new shape in its entry. The failure messages print the
// values that the definition now has.
TEST(BuiltinChiplets, EveryKeyIsTheFingerprintOfItsDefinition) {
  std::set<std::string_view> keys;
  for (const ChipletEntry& entry : ChipletRegistry::builtin().entries()) {
    const ChipletDef chiplet = entry.definition().value();
    EXPECT_EQ(to_hex(chiplet_fingerprint(chiplet)), entry.fingerprint) << chiplet.name;
    const FingerprintShape shape = fingerprint_shape(chiplet);
    EXPECT_EQ(shape, entry.shape) << chiplet.name << ": {" << shape.virtual_width << ", " << shape.root_count << ", "
                                  << shape.endpoint_count << "}";
    keys.insert(entry.fingerprint);
  }
  // The set folds equal keys into one, so this counts distinct keys. The number has to follow when
  // a chiplet is added or removed.
  EXPECT_EQ(keys.size(), 21U);
}

// Through the decoder, which gives each chiplet the place of its definition: the built-in ones are still found.
TEST(BuiltinChiplets, AreFoundInDecodedBundles) {
  const Statement products = product_statement(2);
  // This one has no entry in `chiplet_defs`; its chiplet sits in the main table, so the lookup is
  // tried on an inlined definition too.
  const Statement inlined = inline_statement(products.program.chiplet_defs[0], products.witness.chiplets[0], 4);
  for (const Statement& statement : {keccak_permutations_statement(1, 32), products, inlined}) {
    const Program program = decode_bundle(statement.bundle()).value().program;
    const TableDef& chiplet =
        (program.chiplet_defs.empty() ? program.main.inline_chiplets : program.chiplet_defs).at(0);
    ASSERT_TRUE(chiplet.site.bundle_offset.has_value());
    KernelLookup lookup(ChipletRegistry::builtin());
    EXPECT_NE(lookup.find(chiplet), nullptr) << chiplet.name;
    // The copy keeps its name and columns but loses its last root, so a null result shows that the
    // constraints decide the lookup. Its place is cleared because this definition was not read
    // from the bundle.
    TableDef fewer_roots = chiplet;
    fewer_roots.constraint_ast.roots.pop_back();
    fewer_roots.site = {};
    EXPECT_EQ(lookup.find(fewer_roots), nullptr) << chiplet.name;
  }
}

// The fast paths of a kernel, as a set of bits.
enum FastPaths : std::uint8_t { NONE = 0, FIRST_ROUND = 1, TWO_ROUNDS = 3, SKIP_ROUND = 4 };

// Passes every call on to a built-in kernel, and notes the fast paths that were taken.
class WatchedKernel final : public InlineKernel, SkipRoundEvaluator {
 public:
  // The real builder. It is static because `build` is registered as a plain function and has no
  // object to take it from; it must be set before a proof binds its kernels.
  static inline ChipletKernelBuilder watched = nullptr;
  // Static because the proof creates its own kernels, which the test cannot reach, and atomic
  // because worker threads may call `transform` at the same time.
  static inline std::atomic<unsigned> taken = NONE;

  static std::unique_ptr<InlineKernel> build(const KernelBinding& binding) {
    auto kernel = std::make_unique<WatchedKernel>();
    kernel->inner_ = watched(binding);
    // Without this a kernel that cannot be bound could pass for one that merely took no fast path.
    ZORVEK_CHECK(kernel->inner_ != nullptr, "the kernel cannot be bound");
    return kernel;
  }

  void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                KernelScratch& scratch) const override {
    inner_->evaluate(pair, first_point, sums, scratch);
  }
  TermRange range() const override { return inner_->range(); }
  std::span<const SourceIndex> columns() const override { return inner_->columns(); }
  std::unique_ptr<KernelScratch> new_scratch() const override { return inner_->new_scratch(); }

  bool matches(const RoundSources& sources) const override { return inner_->matches(sources); }
  void transform(const KernelRound& round, std::span<B256> sums) const override {
    // Round 0 sets bit 1 and round 1 sets bit 2, together `TWO_ROUNDS` = 3. The scheme relies on
    // kernels declining from round 2 on, since 1 << 2 is the bit of `SKIP_ROUND`.
    taken |= 1U << round.sources.bound_variables();
    inner_->transform(round, sums);
  }

  // Returns this wrapper and not the inner evaluator, so that `prepare` is seen. It is null when
  // the inner kernel has none, which is why `matches` and `prepare` can use the inner pointer
  // unchecked.
  const SkipRoundEvaluator* skip_evaluator() const override { return inner_->skip_evaluator() ? this : nullptr; }
  bool matches(std::span<const LoweredSource> sources, const SkipPlan& plan) const override {
    return inner_->skip_evaluator()->matches(sources, plan);
  }
  std::unique_ptr<SkipBlockEvaluator> prepare(std::span<const LoweredSource> sources,
                                              const SkipDomain& domain) const override {
    // Noted here and not in `matches`, since being asked about a plan does not mean being used.
    // The returned block evaluator is the inner one, so its calls are not watched.
    taken |= SKIP_ROUND;
    return inner_->skip_evaluator()->prepare(sources, domain);
  }

 private:
  std::unique_ptr<InlineKernel> inner_;
};

// In a whole proof of a statement with one chiplet, which may be inlined.
unsigned fast_paths_taken(const Statement& statement) {
  const Program& program = statement.program;
  const TableDef& chiplet = (program.chiplet_defs.empty() ? program.main.inline_chiplets : program.chiplet_defs).at(0);
  WatchedKernel::watched = ChipletRegistry::builtin().find_kernel_builder(chiplet);
  ZORVEK_CHECK(WatchedKernel::watched != nullptr, "the chiplet is not registered");
  // Clears what an earlier proof left in the static.
  WatchedKernel::taken = NONE;
  const std::string key = to_hex(chiplet_fingerprint(chiplet));
  // The entry has the same key and shape as the built-in one, so the chiplet is still found, but
  // its builder returns the watched kernel.
  const std::array entries{ChipletEntry{key, fingerprint_shape(chiplet), nullptr, WatchedKernel::build}};
  prove_with_registry(statement, ChipletRegistry(entries));
  return WatchedKernel::taken;
}

Statement inlined_at_degree_4(const Statement& statement) {
  return inline_statement(statement.program.chiplet_defs[0], statement.witness.chiplets[0], 4);
}

TEST(HeavyBuiltinChiplets, ProofsTakeTheFastPaths) {
  // The height chooses the path: for Keccak, 32 rows take the transforms of two rounds, 512 rows
  // take none of the kernel's fast paths, and 4096 rows take its skip evaluator. The whole set of
  // bits is compared, so an extra path fails as well as a missing one.
  const struct {
    const char* what;
    Statement statement;
    FastPaths paths;
  } cases[] = {
      {"Keccak, 32 rows", keccak_permutations_statement(1, 32), TWO_ROUNDS},
      {"Keccak, 512 rows", keccak_permutations_statement(1, 512), NONE},
      {"Keccak, 4096 rows", keccak_permutations_statement(1, 4096), SKIP_ROUND},
      {"SHA-256, 256 rows", sha256_statement(random_sha256_blocks(4), 1), FIRST_ROUND},
      {"products, 256 rows", product_statement(2), TWO_ROUNDS},
      {"NTT, 1024 rows, inlined", inlined_at_degree_4(forward_transform_statement()), TWO_ROUNDS},
  };
  for (const auto& [what, statement, paths] : cases) EXPECT_EQ(fast_paths_taken(statement), paths) << what;
}

// Gives the chiplet the same virtual columns from other storage: all bits of words now come from `B8` columns.
void store_bits_in_bytes(ChipletDef& chiplet, TableWitness& witness) {
  TableWitness repacked({}, witness.num_rows());
  VirtualExpanderBuilder expander;
  for (const ExpansionEntry& entry : chiplet.virtual_expander.value().entry_list()) {
    for (std::size_t column = entry.phy_col_start; column < entry.phy_col_start + entry.count; ++column) {
      if (!entry.reads_bits()) {
        // Columns that are not read as bits keep their type and their bytes.
        expander.pass_through(1, entry.storage);
        repacked.add_column(entry.storage, witness.bytes(column));
        continue;
      }
      for (std::size_t shift = 0; shift < column_type_bits(entry.storage); shift += 8) {
        // A `B32` column becomes four `B8` columns, for shifts 0, 8, 16 and 24. The lowest byte
        // comes first, so the virtual bits keep their order.
        expander.expand_bits(1, ColumnType::B8);
        const std::size_t bytes = repacked.add_column(ColumnType::B8);
        for (std::size_t row = 0; row < witness.num_rows(); ++row) {
          // For the word 0x0102, shift 0 stores 0x02 and shift 8 stores 0x01.
          repacked.set_tower(bytes, row, (witness.tower(column, row).words[0] >> shift) & 0xFF);
        }
      }
    }
  }
  // Witness and expander are replaced only now, because the loop above reads the old ones. The
  // layout is then rebuilt to match the new columns.
  witness = std::move(repacked);
  chiplet.virtual_expander = expander.build().value();
  chiplet.column_layout.clear();
  for (std::size_t i = 0; i < witness.num_columns(); ++i) chiplet.column_layout.push_back(witness.view(i).type);
}

// A fingerprint does not cover the expander, so the kernel is found, and must not read these bytes as wider words.
TEST(HeavyBuiltinChiplets, BitsStoredInBytesGiveTheSameProofWithTheKernel) {
  for (Statement statement :
       {keccak_permutations_statement(1, 32), keccak_permutations_statement(1, 4096),
        sha256_statement(random_sha256_blocks(1), 2), product_statement(2), forward_transform_statement()}) {
    ChipletDef& chiplet = statement.program.chiplet_defs[0];
    store_bits_in_bytes(chiplet, statement.witness.chiplets[0]);
    SCOPED_TRACE(chiplet.name + ", " + std::to_string(statement.witness.chiplets[0].num_rows()) + " rows");
    // `fast_paths_taken` throws if no kernel is found, so `NONE` means that one was found and
    // declined its fast paths. The next two checks show that the proof is still the same and still
    // verifies.
    EXPECT_EQ(fast_paths_taken(statement), NONE);
    EXPECT_EQ(kernel_proof_difference(statement), "");
    EXPECT_EQ(prove_and_verify(statement), "");
  }
}

}  // namespace
}  // namespace zorvek::test
