/*
 * Hands out the labels that name polynomials on the bus, checks lists of them, and declares the
 * columns through which a table emits coefficients. Labels come from a running counter that is
 * never wound back, so those of one counter stay distinct. The list helpers are pure and leave it
 * to the caller to turn a bad shape or a repeat into an error.
 */
#include "chiplets/pqc/coef_bus.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace zorvek {
namespace {

// Program identities hash this text, so it can never change.
constexpr std::string_view CENSUS_WAIVER =
    "see zorvek-pqc/src/census: every nonzero (poly, pos) has exactly two emitters, and the table that produces it is "
    "one of them";
// Catches an edit that changes the length of the text, but not one that keeps it.
static_assert(CENSUS_WAIVER.size() == 124);

}  // namespace

Result<PolyLabels> LabelCounter::take(std::size_t count) {
  PolyLabels labels;
  while (labels.size() < count) {
    // The counter is wider than a label, so it can rest at 65536 once 65535 is handed out. Testing
    // before the cast matters: 65536 would be cut to 0, which stands for no polynomial. Labels
    // taken before a refusal are not given back.
    if (next_ > std::numeric_limits<PolyLabel>::max()) {
      return protocol_error("pqc_wiring", "coef bus labels exhausted: 65535 polynomials per composite");
    }
    labels.push_back(static_cast<PolyLabel>(next_++));
  }
  return labels;
}

std::vector<PolyLabels> single_term_rows(const PolyLabels& labels) {
  std::vector<PolyLabels> rows;
  rows.reserve(labels.size());
  for (const PolyLabel label : labels) rows.push_back({label});
  return rows;
}

bool is_label_matrix(const std::vector<PolyLabels>& rows, std::size_t row_count, std::size_t row_length) {
  return rows.size() == row_count &&
         std::ranges::all_of(rows, [&](const PolyLabels& row) { return row.size() == row_length; });
}

PolyLabels joined_labels(const std::vector<PolyLabels>& lists) {
  PolyLabels labels;
  for (const PolyLabels& list : lists) labels.insert(labels.end(), list.begin(), list.end());
  return labels;
}

bool has_repeated_label(const std::vector<PolyLabels>& lists) {
  // Sorting a joined copy brings equal labels side by side, whichever list they came from, and
  // leaves the caller's lists in order.
  PolyLabels labels = joined_labels(lists);
  std::ranges::sort(labels);
  return std::ranges::adjacent_find(labels) != labels.end();
}

void add_coef_endpoint(CircuitBuilder& circuit, std::size_t label, std::size_t position, std::size_t value,
                       std::size_t selector) {
  circuit.add_bus("coef", {.selector = selector,
                           .sources = {{ColumnKey{label}, "kappa_coef_poly"},
                                       {ColumnKey{position}, "kappa_coef_pos"},
                                       {ColumnKey{value}, "kappa_coef_val"}},
                           .clock_waiver = std::string(CENSUS_WAIVER),
                           .kind = BusKind::Permutation});
}

}  // namespace zorvek
