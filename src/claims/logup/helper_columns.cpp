// The helper columns, a chunk of rows at a time: h = N / D, or (N1 D2 + N2 D1) / (D1 D2) for a pair, with one field
// inversion for the chunk. A row whose numerators are all zero has h = 0 whatever its keys are. Most rows of a chiplet
// are of that kind, so keys are formed on the selected rows only.
#include <algorithm>
#include <array>
#include <numeric>
#include <type_traits>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "base/overloaded.h"
#include "claims/logup.h"
#include "claims/logup/bus_keys.h"
#include "claims/logup/clock_columns.h"
#include "field/sequences.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"
#include "program/logup_units.h"

namespace zorvek {
namespace {

// A chunk sets the size of the fixed arrays, the rows that share one inversion, and the place
// where a lookup point is split.
constexpr std::size_t CHUNK_VARS = 10;
constexpr std::size_t CHUNK_ROWS = pow2(CHUNK_VARS);

using Rows = std::span<const std::size_t>;
using ChunkValues = std::array<B256, CHUNK_ROWS>;

// Calls take(i, the column's value on rows[i]) with the narrowest of Bit, B128 and B256 that holds the column.
template <class Take>
void read_rows(const PolyVariant& column, Rows rows, const Take& take) {
  const auto* stored = column.as<PolyVariant::Column>();
  const auto* bit = column.as<PolyVariant::WordBit>();
  // Only current-row columns may take the direct paths, since these load the cell at rows[i]
  // itself. Next-row columns and other variants go through value_at below.
  if (stored != nullptr && !stored->next_row) {
    visit_cell_type(stored->cells.type, [&]<class F>(std::type_identity<F>) {
      if constexpr (WordField<F>) {
        // Gathered and lifted a run at a time, which costs a fraction of lifting cell by cell.
        std::array<F, 64> cells;
        std::array<B128, 64> lifted;
        for (std::size_t done = 0; done < rows.size(); done += cells.size()) {
          // The last run may be short: 150 rows are read as 64, 64 and 22.
          const std::size_t count = std::min(cells.size(), rows.size() - done);
          for (std::size_t i = 0; i < count; ++i) cells[i] = stored->cells.load<F>(rows[done + i]);
          lift_block<F>(cells.data(), std::span(lifted).first(count));
          for (std::size_t i = 0; i < count; ++i) take(done + i, lifted[i]);
        }
      } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const F cell = stored->cells.load<F>(rows[i]);
          // Bits are passed on unlifted, so that the caller can add a coefficient instead of
          // multiplying by it.
          if constexpr (std::is_same_v<F, Bit>) {
            take(i, cell);
          } else {
            take(i, lift(cell));
          }
        }
      }
    });
  } else if (bit != nullptr && !bit->next_row) {
    visit_cell_type(bit->words.type, [&]<class F>(std::type_identity<F>) {
      if constexpr (WordField<F>) {
        for (std::size_t i = 0; i < rows.size(); ++i) take(i, Bit{tower_bit(bit->words.load<F>(rows[i]), bit->pos)});
      }
    });
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) take(i, column.value_at(rows[i]));
  }
}

// Selectors are nearly always 0 or 1, and they are public.
B256 times_numerator(const B256& numerator, const B256& value) {
  if (numerator.is_zero()) return B256::zero();
  return numerator.is_one() ? value : numerator * value;
}

// A selector must be read at the current row, and be a stored column narrower than B128, a bit of
// a word, or a B256 column. Every other variant is refused.
bool can_select(const PolyVariant& column) {
  if (const auto* stored = column.as<PolyVariant::Column>()) {
    return !stored->next_row && stored->cells.type != ColumnType::B128;
  }
  if (const auto* bit = column.as<PolyVariant::WordBit>()) return !bit->next_row;
  const auto* wide = column.as<PolyVariant::B256Column>();
  return wide != nullptr && !wide->next_row;
}

// N and D of one endpoint.
class EndpointFraction {
 public:
  // Resolves the endpoint once for the whole table, clock columns included. The two evaluation
  // methods are const and can then serve many chunks at the same time.
  static Result<EndpointFraction> create(const BusTable& table, std::size_t endpoint, const BusChallenges& challenges) {
    const auto column = [&](std::size_t index) -> const PolyVariant& {
      // Selectors and key columns both pass through this check, so later reads by row number stay
      // within the column.
      ZORVEK_CHECK(index < table.columns.size() && table.columns[index].row_count() == pow2(table.num_vars),
                   "bus endpoint reads outside its table");
      return table.columns[index];
    };
    const PermutationCheck& check = table.endpoints[endpoint];
    const BusKeyTerms key = bus_key_terms(check, challenges);

    EndpointFraction fraction;
    fraction.key_constant_ = key.constant;
    for (const ColumnKeyTerm& term : key.columns) fraction.key_.emplace_back(column(term.column), term.coefficient);
    for (const ClockKeyTerm& term : key.clocks) {
      fraction.clocks_.push_back(ZORVEK_TRY(clock_column(*term.source, endpoint, table.rank_clocks, table.num_vars)));
      const auto cells = ColumnBuffer::of<B128>(ColumnType::B128, fraction.clocks_.back());
      fraction.key_.emplace_back(PolyVariant::Column{cells}, term.coefficient);
    }

    // Without a send selector N starts at 1, otherwise at 0, and each selector present is then
    // added. In characteristic 2, a row with both selectors at 1 has N = 1 + 1 = 0 and contributes
    // nothing.
    fraction.numerator_constant_ = check.spec.selector ? B256::zero() : B256::one();
    for (const std::optional<std::size_t>& selector : {check.spec.selector, check.spec.recv_selector}) {
      if (!selector) continue;
      if (!can_select(column(*selector))) {
        return protocol_error("LogUp", "selector column resolved to an unsupported PolyVariant");
      }
      fraction.selectors_.push_back(column(*selector));
    }
    return fraction;
  }

  // Declaring the move constructor also rules out copies, so the clock entries of key_ stay
  // together with the buffers they were made from.
  EndpointFraction(EndpointFraction&&) = default;

  // Writes N for rows[i] to out[i]. Entries from rows.size() onward are left untouched.
  void numerators(Rows rows, ChunkValues& out) const {
    std::fill_n(out.begin(), rows.size(), numerator_constant_);
    for (const PolyVariant& selector : selectors_) {
      read_rows(selector, rows,
                Overloaded{[&](std::size_t i, Bit value) { out[i] += lift(value); },
                           [&](std::size_t i, const auto& value) { out[i] += value; }});
    }
  }

  // Starts from the constant part of gamma + key and adds one varying element at a time over all
  // the rows, so that each coefficient's multiplier is set up only once.
  void denominators(Rows rows, ChunkValues& out) const {
    std::fill_n(out.begin(), rows.size(), key_constant_);
    for (const auto& [column, coefficient] : key_) {
      // A bit picks one of two ready values, which replaces the multiplication and needs no branch
      // on the cell.
      const std::array<B256, 2> by_bit{B256::zero(), coefficient};
      const B256Multiplier multiplier(coefficient);
      read_rows(column, rows,
                Overloaded{[&](std::size_t i, Bit value) { out[i] += by_bit[value.value & 1]; },
                           [&](std::size_t i, const auto& value) { out[i] += multiplier * value; }});
    }
  }

 private:
  EndpointFraction() = default;

  B256 numerator_constant_{};
  std::vector<PolyVariant> selectors_;
  B256 key_constant_{};
  std::vector<std::pair<PolyVariant, B256>> key_;  // the elements that vary, with their coefficients
  std::vector<Buffer<B128>> clocks_;               // the cells of the clocks among them
};

// The rows of a chunk on which h may be non-zero, and h on those rows.
struct SelectedRows {
  // Only the first count entries of rows and h are meaningful, and the rows are in ascending
  // order.
  std::size_t count = 0;
  std::array<std::size_t, CHUNK_ROWS> rows;
  ChunkValues h;
};

// Takes the numerators of the whole chunk, keeps the rows where one is non-zero, and forms keys
// for those alone. From there on n is indexed by the offset in the chunk, but d and h by the
// position in the selected list.
Result<void> sum_fractions(std::span<const EndpointFraction> fractions, std::size_t begin, std::size_t end,
                           SelectedRows& selected) {
  const bool pair = fractions.size() == 2;
  std::array<ChunkValues, 2> n;
  std::array<ChunkValues, 2> d;

  const auto all_rows = std::span(selected.rows).first(end - begin);
  std::iota(all_rows.begin(), all_rows.end(), begin);
  for (std::size_t e = 0; e < fractions.size(); ++e) fractions[e].numerators(all_rows, n[e]);
  selected.count = 0;
  for (std::size_t i = 0; i < end - begin; ++i) {
    // The selection overwrites the full row list from the front, so the numerators must have been
    // read before. With begin 1024 and non-zero numerators at offsets 3 and 7, the list becomes
    // 1027, 1031 and count is 2.
    if (!n[0][i].is_zero() || (pair && !n[1][i].is_zero())) selected.rows[selected.count++] = begin + i;
  }
  // A chunk with no selected row needs neither keys nor an inversion.
  if (selected.count == 0) return {};

  const Rows rows = all_rows.first(selected.count);
  for (std::size_t e = 0; e < fractions.size(); ++e) fractions[e].denominators(rows, d[e]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t at = rows[i] - begin;
    if (pair) {
      // Both denominators are needed here, so this must come before the next line replaces the
      // first of them by the product.
      selected.h[i] = times_numerator(n[0][at], d[1][i]) + times_numerator(n[1][at], d[0][i]);
      d[0][i] *= d[1][i];
    } else {
      selected.h[i] = n[0][at];
    }
  }
  // For a pair, d[0] holds D1 D2, which is zero exactly when one of the two is, so this one test
  // covers both. A zero denominator on an unselected row is never formed and raises no error.
  if (!batch_invert(std::span(d[0]).first(rows.size()))) {
    return protocol_error("LogUp", "denominator (gamma + key) evaluated to zero");
  }
  // Until now h held the combined numerator; d[0] now holds the inverses.
  for (std::size_t i = 0; i < rows.size(); ++i) selected.h[i] = times_numerator(selected.h[i], d[0][i]);
  return {};
}

// w(x) = in_chunk[x mod CHUNK_ROWS] by_chunk[x / CHUNK_ROWS] on a Lookup bus.
struct ChunkedLookupWeight {
  EqTable in_chunk;
  EqTable by_chunk;

  explicit ChunkedLookupWeight(const LookupWeight& weight) {
    const std::span<const B256> point = weight.point;
    // A point of at most 10 coordinates goes wholly into in_chunk, and by_chunk is left with the
    // scale as its single entry.
    const std::size_t split = std::min(point.size(), CHUNK_VARS);
    in_chunk = eq_table(point.first(split));
    by_chunk = eq_table(point.subspan(split), weight.scale);
  }
};

// The chunk's share of the claim.
B256 weighted_sum(const SelectedRows& selected, std::size_t chunk, const std::optional<ChunkedLookupWeight>& weight) {
  // The weight is 1 on a Permutation bus. In both cases the unselected rows can be left out, as
  // their h is zero.
  if (!weight) return std::accumulate(selected.h.data(), selected.h.data() + selected.count, B256::zero());
  B256Accumulator sum;
  for (std::size_t i = 0; i < selected.count; ++i) {
    // The factor by_chunk is the same for the whole chunk and is applied once, after the sum.
    sum.add_product(selected.h[i], weight->in_chunk[selected.rows[i] % CHUNK_ROWS]);
  }
  return sum.reduce() * weight->by_chunk[chunk];
}

// Fills the unit's two planes and returns its claim.
Result<B256> helper_column(const BusTable& table, const LogupUnit& unit, const BusChallenges& challenges,
                           std::span<B128> planes, CancelFlag cancel) {
  std::vector<EndpointFraction> fractions;
  fractions.push_back(ZORVEK_TRY(EndpointFraction::create(table, unit.first, challenges)));
  if (unit.second) fractions.push_back(ZORVEK_TRY(EndpointFraction::create(table, *unit.second, challenges)));
  std::optional<ChunkedLookupWeight> weight;
  if (unit.lookup) {
    // The first endpoint's bus supplies the weight for the whole unit, also when it is a pair.
    weight.emplace(ZORVEK_TRY(lookup_bus_weight(challenges, table.endpoints[unit.first].bus_id, table.num_vars)));
  }

  const std::size_t rows = pow2(table.num_vars);
  const std::span<B128> low = planes.first(rows);
  const std::span<B128> high = planes.subspan(rows);
  std::vector<B256> sums(div_ceil(rows, CHUNK_ROWS));
  // A range must start at a multiple of CHUNK_ROWS and be no longer than that, because
  // SelectedRows has room for one chunk and begin / CHUNK_ROWS numbers its sum.
  ZORVEK_TRY(try_parallel_for(rows, CHUNK_ROWS, [&](std::size_t begin, std::size_t end) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    SelectedRows selected;
    ZORVEK_TRY(sum_fractions(fractions, begin, end, selected));
    // Only selected rows are written below, so the zeros of all other rows have to be set here.
    std::fill_n(&low[begin], end - begin, B128::zero());
    std::fill_n(&high[begin], end - begin, B128::zero());
    for (std::size_t i = 0; i < selected.count; ++i) {
      low[selected.rows[i]] = selected.h[i].lo;
      high[selected.rows[i]] = selected.h[i].hi;
    }
    // Taken while h is still at hand, so the claim needs no second pass over the planes.
    sums[begin / CHUNK_ROWS] = weighted_sum(selected, begin / CHUNK_ROWS, weight);
    return {};
  }));
  return std::accumulate(sums.begin(), sums.end(), B256::zero());
}

}  // namespace

Result<LogupTableData> logup_helper_columns(const BusTable& table, const BusChallenges& challenges, CancelFlag cancel) {
  const std::vector<LogupUnit> units = table_units(table.endpoints, table.m);
  const std::size_t unit_cells = LOGUP_UNIT_FACTOR * pow2(table.num_vars);

  // An overflowing size saturates instead of wrapping to a small buffer that the units' slices
  // would overrun. Without units both lists are empty.
  LogupTableData data{.planes = Buffer<B128>(saturating_mul(units.size(), unit_cells)),
                      .claims = SecretVector<B256>(units.size())};
  ZORVEK_TRY(try_parallel_for_each(units.size(), [&](std::size_t u) -> Result<void> {
    // The slices do not overlap, so units can run in parallel. With two planes of 4096 rows, unit
    // 3 owns cells 24576 to 32767.
    const std::span<B128> planes = std::span(data.planes).subspan(u * unit_cells, unit_cells);
    data.claims[u] = ZORVEK_TRY(helper_column(table, units[u], challenges, planes, cancel));
    return {};
  }));
  return data;
}

}  // namespace zorvek
