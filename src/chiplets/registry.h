// The built-in chiplets, by fingerprint. A bundle carries its chiplets' own constraint trees; where a table, or a
// chiplet inlined in it, has the fingerprint of a built-in one, that chiplet's kernel evaluates those constraints.
// A kernel changes the speed of a proof and never a byte.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/cancel.h"
#include "base/error.h"
#include "poly/product_terms.h"
#include "program/fingerprint.h"
#include "program/program.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

using ChipletDefinitionBuilder = Result<ChipletDef> (*)();

// Null when the chiplet cannot be bound to the table.
using ChipletKernelBuilder = std::unique_ptr<InlineKernel> (*)(const KernelBinding&);

struct ChipletEntry {
  std::string_view fingerprint;         // in hexadecimal
  FingerprintShape shape;               // of the definition, which a table must have before it is hashed
  ChipletDefinitionBuilder definition;  // what the fingerprint was taken from; no proving call builds it
  ChipletKernelBuilder kernel;
};

// How an inline chiplet's roots and the table's roots at its hint are compared: root_range_digest, unless a test counts
// the calls.
using RootRangeDigest = std::function<std::optional<Digest>(const ConstraintAst& ast, std::size_t first_root,
                                                            std::size_t root_count, std::size_t column_base)>;

class ChipletRegistry {
 public:
  // With no entries, every table is evaluated through its lowered terms.
  explicit ChipletRegistry(std::span<const ChipletEntry> entries = {}, RootRangeDigest digest = root_range_digest)
      : entries_(entries), digest_(std::move(digest)) {}

  static ChipletRegistry builtin();

  [[nodiscard]] std::span<const ChipletEntry> entries() const { return entries_; }
  [[nodiscard]] const RootRangeDigest& digest() const { return digest_; }

  // Null for a table that is no registered chiplet. Only a table of some entry's shape is hashed, which costs time in
  // proportion to its virtual width: that of the entry.
  [[nodiscard]] ChipletKernelBuilder find_kernel_builder(const TableDef& table) const;

 private:
  std::span<const ChipletEntry> entries_;
  RootRangeDigest digest_;
};

// The lookups of one call. A chiplet decoded from a bundle is looked up once, however many tables were decoded from
// its definition; any other table once.
class KernelLookup {
 public:
  explicit KernelLookup(ChipletRegistry registry) : registry_(std::move(registry)) {}

  [[nodiscard]] const ChipletRegistry& registry() const { return registry_; }
  ChipletKernelBuilder find(const TableDef& table);

 private:
  ChipletRegistry registry_;
  std::map<std::size_t, ChipletKernelBuilder> by_site_;
  std::map<const TableDef*, ChipletKernelBuilder> by_table_;
};

// The kernel of the table itself, then those of its inline chiplets, depth first in the order of their hints. A kernel
// is left out when it shares a term with an earlier one, or when the table's roots at the hinted place are not the
// chiplet's. Each inline chiplet's own roots are digested once, however many hints name it. Polls `cancel` as it goes,
// and fails only on cancellation.
Result<InlineKernels> resolve_inline_kernels(KernelLookup& lookup, const TableDef& table,
                                             const LoweredConstraints& lowered, CancelFlag cancel = {});

}  // namespace zorvek
