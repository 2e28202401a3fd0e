// The LogUp terms of a table's zerocheck. Whatever its width, a key enters as its constant and one linear source, and
// so do the two planes of h: a unit adds a handful of terms.
#include <algorithm>
#include <map>
#include <utility>

#include "base/bits.h"
#include "claims/logup.h"
#include "claims/logup/bus_keys.h"
#include "claims/logup/clock_columns.h"
#include "field/tower.h"
#include "poly/eq_table.h"
#include "program/logup_units.h"

namespace zorvek {
namespace {

// A polynomial in the table's sources: the coefficient of each sorted list of factors.
class SourcePolynomial {
 public:
  using Factors = std::vector<SourceIndex>;

  // The empty list of factors is the key of the constant term.
  static SourcePolynomial constant(const B256& value) { return {{}, value}; }
  static SourcePolynomial source(SourceIndex index, const B256& coefficient = B256::one()) {
    return {{index}, coefficient};
  }

  friend SourcePolynomial operator+(SourcePolynomial a, const SourcePolynomial& b) {
    // A list that `a` lacks starts from a zero coefficient, and equal lists share one entry, so
    // like terms are collected here.
    for (const auto& [factors, coefficient] : b.terms_) a.terms_[factors] += coefficient;
    return a;
  }

  friend SourcePolynomial operator*(const SourcePolynomial& a, const SourcePolynomial& b) {
    SourcePolynomial product;
    for (const auto& [left, left_coefficient] : a.terms_) {
      for (const auto& [right, right_coefficient] : b.terms_) {
        Factors factors(left.size() + right.size());
        // Merging keeps the key sorted, so x y and y x land on one entry: [1, 4] and [2] give [1,
        // 2, 4]. An index found in both lists stays twice, as a square.
        std::ranges::merge(left, right, factors.begin());
        product.terms_[factors] += left_coefficient * right_coefficient;
      }
    }
    return product;
  }

  // Appends scale times this polynomial, and times `last_factor` if there is one.
  void append_to(std::vector<ProductTerm>& terms, const B256& scale, std::optional<SourceIndex> last_factor) const {
    for (const auto& [factors, coefficient] : terms_) {
      // Like terms can cancel in characteristic two, as s + s does. Their entry stays in the map
      // with coefficient zero and is dropped here.
      if (coefficient.is_zero()) continue;
      terms.push_back({scale * coefficient, factors});
      if (last_factor) terms.back().factors.push_back(*last_factor);
    }
  }

 private:
  SourcePolynomial() = default;
  SourcePolynomial(Factors factors, const B256& coefficient) : terms_{{std::move(factors), coefficient}} {}

  std::map<Factors, B256> terms_;
};

// What one endpoint contributes to h. The denominator is a constant plus at most one source, so
// multiplying by it at most doubles the number of terms.
struct Fraction {
  SourcePolynomial denominator;
  SourcePolynomial numerator;
};

// Writes sources and terms straight into `constraints`, and collects in `result_` the columns and
// indices handed out beside them. finish() moves `result_` out, so it comes after the last unit.
class LogupTermBuilder {
 public:
  LogupTermBuilder(LoweredConstraints& constraints, const BusTable& table, const BusChallenges& challenges)
      : constraints_(constraints), table_(table), challenges_(challenges) {}

  // Adds the claim on h, which carries no eq factor, and the constraint that ties h to its
  // endpoints, which is multiplied by EQ_SOURCE. Where the denominators are nonzero, the
  // constraint vanishes exactly when h = N1 / D1, or N1 / D1 + N2 / D2 for two endpoints.
  Result<void> add_unit(const LogupUnit& unit, std::span<const B128> planes, const B256& constraint_weight,
                        const B256& claim_weight) {
    const SourcePolynomial h = helper_column(planes);
    const SourcePolynomial claim = unit.lookup ? ZORVEK_TRY(lookup_weight(table_.endpoints[unit.first].bus_id)) * h : h;
    claim.append_to(constraints_.terms, claim_weight, std::nullopt);

    const Fraction first = ZORVEK_TRY(endpoint_fraction(unit.first));
    SourcePolynomial constraint = h * first.denominator + first.numerator;
    if (unit.second) {
      const Fraction second = ZORVEK_TRY(endpoint_fraction(*unit.second));
      // This is h D1 D2 + N1 D2 + N2 D1, plus serving as minus in characteristic two. With Di = ci
      // + si, Ni = 1 and distinct sources it has seven terms: h, h s1, h s2, h s1 s2, s1, s2 and
      // the constant c1 + c2. The longest has three factors, four with EQ_SOURCE.
      constraint = constraint * second.denominator + second.numerator * first.denominator;
    }
    constraint.append_to(constraints_.terms, constraint_weight, EQ_SOURCE);
    return {};
  }

  LogupTerms finish() && { return std::move(result_); }

 private:
  SourceIndex register_cells(std::span<const B128> cells) {
    return constraints_.register_source(PolyVariant::Column{ColumnBuffer::of(ColumnType::B128, cells)});
  }

  SourceIndex register_column(std::size_t column) { return constraints_.register_source(table_.columns[column]); }

  // h is the sum of PLANE_BASIS[p] times plane p; the planes lie one after another, one cell per
  // row. Their own indices are also recorded in plane_sources, in the order in which units are
  // added.
  SourcePolynomial helper_column(std::span<const B128> planes) {
    const std::size_t rows = pow2(table_.num_vars);
    LinearSource h;
    for (std::size_t plane = 0; plane < LOGUP_UNIT_FACTOR; ++plane) {
      h.indices.push_back(register_cells(planes.subspan(plane * rows, rows)));
      h.coefficients.push_back(PLANE_BASIS[plane]);
      result_.plane_sources.push_back(h.indices.back());
    }
    return SourcePolynomial::source(constraints_.add_linear(std::move(h)));
  }

  Result<SourcePolynomial> lookup_weight(std::string_view bus_id) {
    Buffer<B256>& column = result_.lookup_weights[bus_id];
    // An empty column marks a bus met for the first time. Later units on that bus reuse the
    // weights and skip the eq table.
    if (column.empty()) {
      const LookupWeight weight = ZORVEK_TRY(lookup_bus_weight(challenges_, bus_id, table_.num_vars));
      column = eq_table_parallel(weight.point, weight.scale);
    }
    return SourcePolynomial::source(constraints_.register_source(PolyVariant::B256Column{column}));
  }

  Result<SourcePolynomial> denominator(std::size_t endpoint) {
    const BusKeyTerms key = bus_key_terms(table_.endpoints[endpoint], challenges_);
    LinearSource elements;
    for (const ColumnKeyTerm& term : key.columns) {
      elements.indices.push_back(register_column(term.column));
      elements.coefficients.push_back(term.coefficient);
    }
    for (const ClockKeyTerm& term : key.clocks) {
      // The column is stored in `result_` before it is registered, so the registered cells are
      // taken from the column that the result keeps.
      result_.clock_columns.push_back(
          ZORVEK_TRY(clock_column(*term.source, endpoint, table_.rank_clocks, table_.num_vars)));
      elements.indices.push_back(register_cells(result_.clock_columns.back()));
      elements.coefficients.push_back(term.coefficient);
    }

    SourcePolynomial constant = SourcePolynomial::constant(key.constant);
    // Without columns the key is constant. A single column keeps its coefficient on the term;
    // several are folded into one linear source of coefficient one, so two columns and a clock
    // still give just c + L.
    if (elements.indices.empty()) return constant;
    if (elements.indices.size() == 1) {
      return constant + SourcePolynomial::source(elements.indices[0], elements.coefficients[0]);
    }
    return constant + SourcePolynomial::source(constraints_.add_linear(std::move(elements)));
  }

  // Without a selector the first summand is one on every row. The receive selector is added, which
  // in characteristic two equals subtracting it: a row with both selectors at one gets 1 + 1 = 0
  // and contributes nothing to h.
  SourcePolynomial numerator(const PermutationCheckSpec& spec) {
    SourcePolynomial sum = spec.selector ? SourcePolynomial::source(register_column(*spec.selector))
                                         : SourcePolynomial::constant(B256::one());
    if (spec.recv_selector) sum = sum + SourcePolynomial::source(register_column(*spec.recv_selector));
    return sum;
  }

  Result<Fraction> endpoint_fraction(std::size_t endpoint) {
    SourcePolynomial key = ZORVEK_TRY(denominator(endpoint));
    return Fraction{std::move(key), numerator(table_.endpoints[endpoint].spec)};
  }

  LoweredConstraints& constraints_;
  const BusTable& table_;
  const BusChallenges& challenges_;
  LogupTerms result_;
};

}  // namespace

// Extends `constraints` in place, so an error in a later unit leaves the terms of the earlier ones
// there.
Result<LogupTerms> prove_logup(LoweredConstraints& constraints, const BusTable& table, const LogupTableData& data,
                               const BusChallenges& challenges, const B256& d, const B256& alpha) {
  const std::vector<LogupUnit> units = table_units(table.endpoints, table.m);
  const std::size_t unit_cells = LOGUP_UNIT_FACTOR * pow2(table.num_vars);
  // Checked before anything is added; it makes the subspan of each unit below fit exactly.
  if (data.planes.size() != units.size() * unit_cells) return invariant_violation("lu02");

  LogupTermBuilder builder(constraints, table, challenges);
  B256 weight = d;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const std::span<const B128> planes = std::span(data.planes).subspan(u * unit_cells, unit_cells);
    ZORVEK_TRY(builder.add_unit(units[u], planes, weight, weight * alpha));
    // Unit u has weight d alpha^(2u) on its constraint and d alpha^(2u + 1) on its claim: d and d
    // alpha for unit 0, d alpha^2 and d alpha^3 for unit 1. No two share a power.
    weight *= square(alpha);
  }
  return std::move(builder).finish();
}

}  // namespace zorvek
