/*
 * Turns a table's terms into groups, and lists for each coset which groups to evaluate, in which
 * lane width, and where their values go. The constructor first finds the width of every source,
 * then marks the terms that kernels cover, and hands the rest to the planner, constraint by
 * constraint and then the leftovers. Tasks are filed under a lane width, or under a block number
 * if the term is zero in all other blocks. The `taken` flags keep a term from being planned twice.
 */
#include "skip/work_plan.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "base/check.h"
#include "field/tower.h"
#include "skip/bit_extension.h"

namespace zorvek {
namespace {

// The additive transform, which extends every source but the bits, starts at this field.
constexpr std::size_t MIN_WORD_WIDTH = B32::BITS;

// The bits of the smallest field that holds the value: 1, 8, 16, ... 256.
std::size_t value_width(const B256& value) {
  if (value.is_zero() || value.is_one()) return 1;
  if (!value.hi.is_zero()) return B256::BITS;
  // The high half is zero here, so the doubling from 8 ends at 128 at the latest.
  const TowerB256 coordinates = TowerB256::from_halves(to_tower(value.lo), {});
  std::size_t width = B8::BITS;
  while (!coordinates.in_subfield(width)) width *= 2;
  return width;
}

std::size_t poly_width(const PolyVariant& source) {
  if (const auto* column = source.as<PolyVariant::Column>()) return column_type_bits(column->cells.type);
  if (const auto* last_row = source.as<PolyVariant::LastRowTerm>()) return last_row->value.is_one() ? 1 : B256::BITS;
  // An indicator with scale one that is nonzero on a single row takes only the values 0 and 1, so
  // it counts as a bit.
  if (const auto* eq = source.as<PolyVariant::EqIndicator>())
    return eq->scale.is_one() && source.only_row() ? 1 : B256::BITS;
  return source.as<PolyVariant::WordBit>() != nullptr ? 1 : B256::BITS;
}

std::vector<std::uint16_t> widths_of(std::span<const LoweredSource> sources, const SkipPlan& plan) {
  std::vector<std::uint16_t> widths(sources.size(), B256::BITS);
  if (plan.k < BitExtension<B8>::MIN_K) return widths;  // too few rows for a packed word
  for (std::size_t s = 0; s < sources.size(); ++s) {
    std::size_t width = 1;
    if (const auto* linear = std::get_if<LinearSource>(&sources[s])) {
      // This reads the widths found so far, so a child has to come before the linear source that
      // uses it; a later child would still show the initial 256.
      for (const SourceIndex child : linear->indices) width = std::max<std::size_t>(width, widths[child]);
      for (const B256& coefficient : linear->coefficients) width = std::max(width, value_width(coefficient));
    } else {
      width = poly_width(std::get<PolyVariant>(sources[s]));
    }
    // Only pure bits stay at width 1. An 8-bit or 16-bit source is raised to 32, where the
    // additive transform starts.
    widths[s] = static_cast<std::uint16_t>(width == 1 ? 1 : std::max(width, MIN_WORD_WIDTH));
  }
  return widths;
}

// The cosets [first, end) on which terms are evaluated, and where the values on the first of them go.
struct CosetRun {
  std::size_t first;
  std::size_t end;
  std::size_t offset;
};

class Planner {
 public:
  explicit Planner(SkipWorkPlan& work) : work_(work) {}

  void add_plain_term(const ProductTerm& term) {
    // A term without factors is a constant, which still needs one coset to be determined.
    const std::size_t degree = std::max<std::size_t>(term.factors.size(), 1);
    add_lone_term(term, {.first = 0, .end = degree, .offset = plain_value_region(work_.plan, degree).start});
  }

  // Terms with the equality factor whose sum vanishes on the rows. `weight` is what their coefficients may have in
  // common; zero for nothing.
  void add_constraint(std::span<const ProductTerm* const> terms, const B256& weight) {
    std::size_t degree = 1;
    for (const ProductTerm* term : terms) degree = std::max(degree, term->inner_factors().size());
    // A sum of degree below 2^k that vanishes on the 2^k points of coset 0 is zero everywhere, so
    // there is nothing to evaluate.
    if (degree == 1) return;
    const CosetRun cosets{.first = 1, .end = degree, .offset = skip_value_region(work_.plan, degree).start};

    const bool uniform = std::ranges::all_of(terms, [&](const auto* term) { return term->coefficient == weight; });
    const B256 inverse_weight = uniform ? B256::zero() : inverse(weight);

    SkipTermGroup group{.weight = weight};
    std::size_t group_width = 1;
    for (const ProductTerm* term : terms) {
      // Dividing by the shared weight often leaves a small coefficient that fits a narrow lane;
      // the weight itself is applied once for the whole group.
      const B256 relative = uniform ? B256::one() : term->coefficient * inverse_weight;
      const std::size_t width = std::max(factor_width(*term), value_width(relative));
      // These terms leave the group, since a full-width term would widen the lane for the others
      // and a one-block term would run on every block. They keep the cosets and offset of the
      // whole constraint, because only the full sum vanishes on the rows.
      if (weight.is_zero() || width == B256::BITS || only_block(*term)) {
        add_lone_term(*term, cosets);
      } else {
        group.terms.push_back({.coefficient = relative, .factors = term->inner_factors()});
        group_width = std::max(group_width, width);
      }
    }
    if (!group.terms.empty()) add_group(std::move(group), group_width, cosets, std::nullopt);
  }

 private:
  std::size_t factor_width(const ProductTerm& term) const {
    std::size_t width = work_.plan.k < BitExtension<B8>::MIN_K ? B256::BITS : 1;
    for (const SourceIndex factor : term.inner_factors()) {
      width = std::max<std::size_t>(width, work_.source_widths[factor]);
    }
    return width;
  }

  // The block outside which one of the term's factors is zero.
  std::optional<std::size_t> only_block(const ProductTerm& term) const {
    for (const SourceIndex factor : term.inner_factors()) {
      const auto* source = std::get_if<PolyVariant>(&work_.sources[factor]);
      const std::optional<std::size_t> row = source != nullptr ? source->only_row() : std::nullopt;
      // With k = 6, row 130 lies in block 2. One such factor is enough, since it makes the product
      // zero in every other block.
      if (row) return *row >> work_.plan.k;
    }
    return std::nullopt;
  }

  void add_lone_term(const ProductTerm& term, const CosetRun& cosets) {
    // The coefficient becomes the group's weight, so the lane only has to hold the factors.
    add_group({.weight = term.coefficient, .terms = {{.coefficient = B256::one(), .factors = term.inner_factors()}}},
              factor_width(term), cosets, only_block(term));
  }

  void add_group(SkipTermGroup group, std::size_t width, const CosetRun& cosets, std::optional<std::size_t> block) {
    const std::size_t k = work_.plan.k;
    for (std::size_t coset = cosets.first; coset < cosets.end; ++coset) {
      // The lane must hold the coset's points as well as the values, so a group of bits may run in
      // B8 on the low cosets and in B16 on later ones.
      const std::size_t point_width = BitExtension<B8>::holds(k, coset) ? B8::BITS : B16::BITS;
      SkipTasks& tasks = block ? work_.local_tasks[*block] : work_.lane_tasks[std::max(width, point_width)];
      // The index is that of the group pushed after the loop. For degree 3 and k = 6 the region
      // starts at 64, so coset 1 writes from 64 and coset 2 from 128.
      tasks[{.coset = coset, .offset = cosets.offset + ((coset - cosets.first) << k)}].push_back(work_.groups.size());
    }
    work_.groups.push_back(std::move(group));
  }

  SkipWorkPlan& work_;
};

}  // namespace

SkipWorkPlan::SkipWorkPlan(const LoweredConstraints& lowered, const SkipPlan& skip_plan,
                           std::span<const SkipKernel> kernels)
    : plan(skip_plan), sources(lowered.sources), source_widths(widths_of(sources, plan)) {
  // A higher degree would need more cosets than the domain has.
  ZORVEK_CHECK(lowered.degree() <= plan.m, "a term's degree exceeds the skip domain");

  std::vector<bool> taken(lowered.terms.size());
  for (const SkipKernel& kernel : kernels) {
    ZORVEK_CHECK(kernel.end_term <= taken.size(), "a kernel's terms lie outside the table");
    for (std::size_t t = kernel.first_term; t < kernel.end_term; ++t) taken[t] = true;
  }

  Planner planner(*this);
  std::vector<const ProductTerm*> terms;
  const auto plan_terms = [&](std::size_t first, std::size_t end, const B256& weight) {
    terms.clear();
    for (std::size_t t = first; t < end; ++t) {
      if (taken[t]) continue;
      taken[t] = true;
      if (lowered.terms[t].is_eq_weighted()) {
        terms.push_back(&lowered.terms[t]);
      } else {
        planner.add_plain_term(lowered.terms[t]);
      }
    }
    planner.add_constraint(terms, weight);
  };
  // Constraints go first so that their terms are grouped under their own weight. The last call
  // then finds only terms outside every constraint, and plans those with the equality factor as
  // one sum with no common weight.
  for (const ConstraintRange& range : lowered.constraints) plan_terms(range.first_term, range.end_term, range.weight);
  plan_terms(0, lowered.terms.size(), B256::zero());
}

}  // namespace zorvek
