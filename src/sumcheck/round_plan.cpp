/*
 * Sorts the terms of a table into the shares that the sumcheck rounds evaluate. Chiplet kernels
 * claim their ranges first, then single-row terms are set apart, and the rest is cut into runs and
 * grouped by weighting and degree, with one TermKernel for each group. The `taken` flags link
 * these steps and keep a term from being counted twice.
 */
#include "sumcheck/round_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/check.h"
#include "sumcheck/term_kernel.h"

namespace zorvek {
namespace {

std::size_t degree_of(std::span<const ProductTerm> terms, TermRange range) {
  std::size_t degree = 1;
  for (std::size_t t = range.first; t < range.end; ++t) degree = std::max(degree, terms[t].inner_factors().size());
  return degree;
}

// The one row on which a plain term is not zero, if a factor says so and all factors can be read at a single row.
std::optional<std::size_t> single_row(const ProductTerm& term, std::span<const LoweredSource> sources) {
  if (term.is_eq_weighted()) return std::nullopt;
  std::optional<std::size_t> row;
  // The loop goes on after a row is found, because one factor that is not a PolyVariant rules the
  // whole term out. A term without factors has no row and is left to a kernel.
  for (const SourceIndex factor : term.factors) {
    const auto* poly = std::get_if<PolyVariant>(&sources[factor]);
    if (poly == nullptr) return std::nullopt;
    if (!row) row = poly->only_row();
  }
  return row;
}

void mark_covered(std::span<const ProductTerm> terms, TermRange range, std::vector<bool>& taken) {
  for (std::size_t t = range.first; t < range.end; ++t) {
    ZORVEK_CHECK(t < terms.size() && terms[t].is_eq_weighted(),
                 "sc06: idx=" + std::to_string(t) +
                     ", len=" + std::to_string(std::ranges::count_if(terms, &ProductTerm::is_eq_weighted)));
    ZORVEK_CHECK(!taken[t], "sc07 " + std::to_string(t));
    taken[t] = true;
  }
}

// The terms not taken, in runs of neighbours of one kind and one coefficient.
std::vector<TermRange> runs_of(std::span<const ProductTerm> terms, const std::vector<bool>& taken) {
  std::vector<TermRange> runs;
  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (taken[t] || terms[t].coefficient.is_zero()) continue;
    // A taken or zero term ends a run, as does a new coefficient: a, a, b, a gives [0, 2), [2, 3)
    // and [3, 4).
    if (!runs.empty() && runs.back().end == t && terms[t - 1].coefficient == terms[t].coefficient &&
        terms[t - 1].is_eq_weighted() == terms[t].is_eq_weighted()) {
      ++runs.back().end;
    } else {
      runs.push_back({.first = t, .end = t + 1});
    }
  }
  return runs;
}

}  // namespace

RoundPlan::RoundPlan(const LoweredConstraints& lowered, std::span<const std::unique_ptr<InlineKernel>> kernels) {
  const std::span<const ProductTerm> terms = lowered.terms;
  std::vector<bool> taken(terms.size());
  for (const auto& kernel : kernels) {
    const TermRange range = kernel->range();
    if (range.first >= range.end) continue;
    // Must come before degree_of, which reads the range without a bounds check.
    mark_covered(terms, range, taken);
    shares.push_back({.kernel = kernel.get(), .degree = degree_of(terms, range), .eq_weighted = true});
  }

  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (terms[t].is_eq_weighted()) eq_degree = std::max(eq_degree, terms[t].inner_factors().size());
    // Covered terms are eq-weighted and single_row rejects those, so no term is taken twice.
    if (const auto row = single_row(terms[t], lowered.sources)) {
      single_row_terms.push_back({.term = &terms[t], .row = *row});
      taken[t] = true;
    }
  }

  std::map<std::pair<bool, std::size_t>, std::vector<TermRange>> classes;
  for (const TermRange& run : runs_of(terms, taken)) {
    const bool eq_weighted = terms[run.first].is_eq_weighted();
    // For example, with eq_degree 4 and point 0 spared, a class of degree 3 would be evaluated at
    // points 1 to 4, just as the top class is. Degree 2 stays apart, since points 0 to 2 suffice.
    std::size_t degree = degree_of(terms, run);
    // The top class is spared point 0, so the degree just below it would save nothing by itself.
    if (eq_weighted && degree + 1 == eq_degree) degree = eq_degree;
    classes[{eq_weighted, degree}].push_back(run);
  }
  for (const auto& [key, runs] : classes) {
    term_kernels.push_back(std::make_unique<TermKernel>(terms, runs));
    // The share's raw pointer stays valid when term_kernels grows, because the vector moves the
    // owning pointers and not the kernels.
    shares.push_back({.kernel = term_kernels.back().get(), .degree = key.second, .eq_weighted = key.first});
  }
}

}  // namespace zorvek
