/*
 * Finds the kernels for one table: its own, if the table is a registered chiplet, and those of the
 * chiplets inlined in it at any depth. resolve walks the placement hints with an explicit stack,
 * and a hint is only a claim: table_holds compares the table's roots at the hinted place with the
 * chiplet's before a kernel is built there. accept_inline_kernel then keeps the term ranges
 * disjoint, the earlier kernel winning. Lookups, digests and reachability are cached, since many
 * hints may name one chiplet.
 */
#include "chiplets/registry.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/text.h"
#include "program/fingerprint.h"

namespace zorvek {
namespace {

// An inline chiplet, and where its roots and columns begin in the table that is being proved.
struct Placement {
  const TableDef* chiplet = nullptr;
  // Both offsets are counted from the start of the proved table, not from the parent chiplet, so
  // nested hints add up.
  std::size_t first_root = 0;
  std::size_t first_column = 0;

  auto operator<=>(const Placement&) const = default;
};

class KernelResolver {
 public:
  KernelResolver(KernelLookup& lookup, const TableDef& table, const LoweredConstraints& lowered)
      : lookup_(lookup), registry_(lookup.registry()), table_(table), lowered_(lowered) {}

  // Callable only on an rvalue, because it moves the kernels out. The table itself skips
  // table_holds: its own fingerprint has already matched.
  Result<InlineKernels> resolve(CancelFlag cancel) && {
    const Placement whole{&table_, 0, 0};
    if (const ChipletKernelBuilder build = lookup_.find(table_)) accept_inline_kernel(build, whole);
    collect_inline_chiplet_hints(whole);

    // Hints may reach one placement along exponentially many paths.
    std::set<Placement> seen;
    while (!pending_.empty()) {
      ZORVEK_TRY(cancel.poll());
      const Placement place = pending_.back();
      pending_.pop_back();
      if (!seen.insert(place).second) continue;
      // Nested hints are followed even if this placement has no kernel or does not match, since a
      // chiplet inside it is checked on its own.
      collect_inline_chiplet_hints(place);
      const ChipletKernelBuilder build = builder_of(*place.chiplet);
      if (build != nullptr && table_holds(place)) accept_inline_kernel(build, place);
    }
    return std::move(kernels_);
  }

 private:
  ChipletKernelBuilder builder_of(const TableDef& chiplet) { return lookup_.find(chiplet); }

  // True if the chiplet or one nested in it is registered, so that a subtree without kernels is
  // not stacked. The answer is stored by address once the recursion is done.
  bool leads_to_kernel(const TableDef& chiplet) {
    if (const auto known = leads_to_kernel_.find(&chiplet); known != leads_to_kernel_.end()) return known->second;
    const auto nested = [this](const TableDef& child) { return leads_to_kernel(child); };
    const bool leads = builder_of(chiplet) != nullptr || std::ranges::any_of(chiplet.inline_chiplets, nested);
    return leads_to_kernel_[&chiplet] = leads;
  }

  // In reverse, so that they are taken in order. A hint that points outside the table can match nothing.
  void collect_inline_chiplet_hints(const Placement& parent) {
    const auto& hints = parent.chiplet->inline_chiplet_kernels;
    for (auto hint = hints.rbegin(); hint != hints.rend(); ++hint) {
      if (hint->chiplet_idx >= parent.chiplet->inline_chiplets.size()) continue;
      // A child's place is the parent's plus the hint's: a parent at root 10 and a hint of 3 give
      // root 13. An offset near the maximum saturates and fails the bounds test below, where a
      // wrapped sum could land inside the table.
      const Placement place{&parent.chiplet->inline_chiplets[hint->chiplet_idx],
                            saturating_add(parent.first_root, hint->root_offset),
                            saturating_add(parent.first_column, hint->column_offset)};
      const bool inside = place.first_root < lowered_.constraints.size() && place.first_column < table_.num_columns;
      if (inside && leads_to_kernel(*place.chiplet)) pending_.push_back(place);
    }
  }

  // The shapes are compared first: a hint that matches nothing is then refused at the first difference, not after its
  // whole range has been hashed.
  bool table_holds(const Placement& place) {
    const ConstraintAst& ast = place.chiplet->constraint_ast;
    if (!same_roots(table_.constraint_ast, place.first_root, place.first_column, ast)) return false;
    const auto found =
        registry_.digest()(table_.constraint_ast, place.first_root, ast.roots.size(), place.first_column);
    // Two empty optionals compare equal, so without has_value a pair of failed digests would pass
    // as a match.
    return found.has_value() && found == own_digest(*place.chiplet);
  }

  // Hints by the million may name one chiplet, and a large one takes milliseconds to digest.
  const std::optional<Digest>& own_digest(const TableDef& chiplet) {
    const auto [known, is_new] = own_digests_.try_emplace(&chiplet);
    // is_new decides, not an empty value, so a digest that came out empty is not computed again
    // either.
    if (is_new) known->second = registry_.digest()(chiplet.constraint_ast, 0, chiplet.constraint_ast.roots.size(), 0);
    return known->second;
  }

  // Keeps the chiplet's kernel if it covers a whole root and shares no term with another kernel.
  void accept_inline_kernel(ChipletKernelBuilder build, const Placement& place) {
    const auto roots =
        std::span(lowered_.constraints).subspan(place.first_root, place.chiplet->constraint_ast.roots.size());
    std::unique_ptr<InlineKernel> kernel = build({&lowered_.leaf_index, place.first_column, roots});
    if (kernel == nullptr) return;

    // Ranges are half open: [0, 10) and [10, 20) do not meet, and a root with terms [10, 20) is
    // covered by [5, 20) but not by [12, 30).
    const TermRange range = kernel->range();
    const auto covered = [&](const ConstraintRange& root) {
      return range.first <= root.first_term && root.end_term <= range.end;
    };
    const auto meets = [&](const std::unique_ptr<InlineKernel>& other) {
      return range.first < other->range().end && other->range().first < range.end;
    };
    if (std::ranges::any_of(roots, covered) && std::ranges::none_of(kernels_, meets)) {
      kernels_.push_back(std::move(kernel));
    }
  }

  KernelLookup& lookup_;
  const ChipletRegistry& registry_;
  const TableDef& table_;
  const LoweredConstraints& lowered_;
  std::vector<Placement> pending_;
  std::map<const TableDef*, bool> leads_to_kernel_;
  std::map<const TableDef*, std::optional<Digest>> own_digests_;
  InlineKernels kernels_;
};

}  // namespace

ChipletKernelBuilder ChipletRegistry::find_kernel_builder(const TableDef& table) const {
  const FingerprintShape shape = fingerprint_shape(table);
  const auto of_shape = [&](const ChipletEntry& entry) { return entry.shape == shape; };
  if (std::ranges::none_of(entries_, of_shape)) return nullptr;
  const std::string fingerprint = to_hex(chiplet_fingerprint(table));
  // An equal shape only earns the hash; the fingerprint alone picks the entry.
  const auto entry = std::ranges::find(entries_, fingerprint, &ChipletEntry::fingerprint);
  return entry == entries_.end() ? nullptr : entry->kernel;
}

ChipletKernelBuilder KernelLookup::find(const TableDef& table) {
  const auto find_once = [&](auto& found, const auto& key) {
    // A null builder is cached too. Tables without a bundle offset are keyed by address, so they
    // must stay in place while this lookup is in use.
    const auto [known, is_new] = found.try_emplace(key);
    if (is_new) known->second = registry_.find_kernel_builder(table);
    return known->second;
  };
  return table.site.bundle_offset ? find_once(by_site_, *table.site.bundle_offset) : find_once(by_table_, &table);
}

Result<InlineKernels> resolve_inline_kernels(KernelLookup& lookup, const TableDef& table,
                                             const LoweredConstraints& lowered, CancelFlag cancel) {
  return KernelResolver(lookup, table, lowered).resolve(cancel);
}

}  // namespace zorvek
