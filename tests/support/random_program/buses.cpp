// Buses that balance. Every emission gets the number of a message, such that the numerators of a message sum to zero;
// its key is then that message's, whichever way the endpoint spells it.
#include <algorithm>
#include <array>
#include <numeric>

#include "support/random_program/choices.h"

namespace zorvek::test::random_program {
namespace {

using Tables = std::deque<TableDraft>;

// One use of a bus by one table. Each row adds its numerator to the sum of the message in
// `messages`, which stays empty until a match step fills it. With no selector the numerator is one
// on each row.
struct Endpoint {
  std::size_t table = 0;
  std::optional<FixedShape> selector{}, recv_selector{};
  EmitSide side = EmitSide::Request;
  std::vector<std::size_t> messages{};  // by row
};

enum class Matching : std::uint8_t {
  Lookup,   // by row
  Clocked,  // by row, on a Permutation bus
  Pairs,    // any two emissions
  Ordered,  // by rank
};

// Draws endpoints, balances them, then draws the key. The key must come last, because an element
// needs a value for each message and only the match step sets message_count_. Numerators add in
// characteristic 2, so two ones cancel.
class BusWriter {
 public:
  BusWriter(Choices& choose, Tables& tables)
      : choose_(choose), tables_(tables), matching_(static_cast<Matching>(choose.below(4))) {}

  void write(const std::string& bus_id) {
    for (std::size_t left = choose_.between(1, 3); left > 0; --left) endpoints_.push_back(some_endpoint());
    if (by_row()) match_rows();
    if (matching_ == Matching::Pairs) match_pairs();
    if (matching_ == Matching::Ordered) match_ranks();

    std::vector<Element> key;
    // The key has up to 3 elements, or now and then up to 11. It may be empty: all messages then
    // share one key, and their sum is still zero.
    for (std::size_t left = choose_.below(choose_.one_in(8) ? 12 : 4); left > 0; --left) key.push_back(some_element());
    // The rank element has no values, and append_source knows it by that.
    if (matching_ == Matching::Ordered) key.push_back({EmitRankKey{}});
    choose_.shuffle(key);
    for (const Endpoint& endpoint : endpoints_) tables_[endpoint.table].add_endpoint(bus_id, spec_of(endpoint, key));
  }

 private:
  // An element of the key: its value for each message, and the source that gives it without a column, if any.
  struct Element {
    std::optional<SourceKey> source{};
    Cells values{};
  };

  bool by_row() const { return matching_ == Matching::Lookup || matching_ == Matching::Clocked; }
  std::size_t rows(const Endpoint& endpoint) const { return tables_[endpoint.table].rows(); }
  std::size_t tallest_table() const {
    return std::ranges::max_element(tables_, {}, &TableDraft::rows) - tables_.begin();
  }

  Cells numerators(const Endpoint& endpoint) const {
    const std::size_t height = rows(endpoint);
    Cells cells = endpoint.selector ? shape_cells(*endpoint.selector, height) : Cells(height, TowerB256::one());
    if (endpoint.recv_selector) {
      const Cells received = shape_cells(*endpoint.recv_selector, height);
      // Where both selectors are one the sum is zero, so that row does not emit.
      for (std::size_t row = 0; row < height; ++row) cells[row] += received[row];
    }
    return cells;
  }

  // Counting ones is enough for Pairs and Ordered, whose selectors are of type Bit; weighted
  // numerators occur only when matching by row.
  std::size_t emissions(const Endpoint& endpoint) const {
    return std::ranges::count(numerators(endpoint), TowerB256::one());
  }

  FixedShape some_selector(std::size_t height) {
    using enum FixedShapeKind;
    const FixedShapeKind kind =
        choose_.among({Periodic, Sparse, Cadence, Segments, matching_ == Matching::Ordered ? Cadence : Dense});
    const bool weighted = by_row() && kind != Cadence && choose_.one_in(4);
    return some_shape(choose_, kind, weighted ? choose_.type(ColumnType::B8, ColumnType::B64) : ColumnType::Bit,
                      height);
  }

  Endpoint some_endpoint() {
    Endpoint endpoint{.table = choose_.below(tables_.size()), .side = static_cast<EmitSide>(choose_.below(2))};
    if (choose_.one_in(3)) return endpoint;
    endpoint.selector = some_selector(rows(endpoint));
    if (matching_ != Matching::Ordered && choose_.one_in(4)) endpoint.recv_selector = some_selector(rows(endpoint));
    return endpoint;
  }

  // An endpoint of the tallest table that emits `count` times, or on all rows if that is less.
  Endpoint filler(std::size_t count, EmitSide side) {
    Endpoint endpoint{.table = tallest_table(), .side = side};
    Cells selected(rows(endpoint));
    std::fill_n(selected.begin(), std::min(count, selected.size()), TowerB256::one());
    choose_.shuffle(selected);
    endpoint.selector = listed_shape(choose_, selected, true);
    return endpoint;
  }

  // Balances each row number separately, with message r on row r. One more endpoint takes the sum
  // of the other numerators as its selector, so the total on each row is zero: numerators 1 and 1
  // on a row need a 0 there, and three ones need a 1.
  void match_rows() {
    Endpoint last{.table = choose_.below(tables_.size())};
    // The last endpoint needs a table at least as tall as those of the others, or their lower rows
    // would have nothing to cancel them.
    for (const Endpoint& endpoint : endpoints_) last.table = rows(endpoint) > rows(last) ? endpoint.table : last.table;
    Cells sums(rows(last));
    for (const Endpoint& endpoint : endpoints_) {
      const Cells cells = numerators(endpoint);
      for (std::size_t row = 0; row < cells.size(); ++row) sums[row] += cells[row];
    }
    if (!std::ranges::all_of(sums, &TowerB256::is_one)) last.selector = listed_shape(choose_, sums, choose_.one_in(2));
    message_count_ = rows(endpoints_.emplace_back(last));
    // Rows that do not emit are numbered too. Message and row number thus agree, which lets
    // some_element use row index sources.
    for (Endpoint& endpoint : endpoints_) {
      endpoint.messages.resize(rows(endpoint));
      std::iota(endpoint.messages.begin(), endpoint.messages.end(), 0);
    }
  }

  // Rows that do not emit show any message.
  void number_emissions(Endpoint& endpoint, const auto& next_message) {
    for (const TowerB256& numerator : numerators(endpoint)) {
      endpoint.messages.push_back(numerator.is_zero() ? choose_.random.below(message_count_) : next_message());
    }
  }

  void match_pairs() {
    std::size_t total = 0;
    for (const Endpoint& endpoint : endpoints_) total += emissions(endpoint);
    // An odd total leaves one emission without a partner, so a filler adds exactly one.
    if (total % 2 != 0) total += emissions(endpoints_.emplace_back(filler(1, EmitSide::Request)));
    // The extra message has no emissions. It keeps the count above zero when nothing emits, and
    // rows that do not emit may show it.
    message_count_ = total / 2 + 1;
    std::vector<std::size_t> order(total);
    std::iota(order.begin(), order.end(), 0);
    choose_.shuffle(order);
    // Halving a permutation of 0 to total - 1 gives each message two emissions. A total of 6 gives
    // the messages 0, 0, 1, 1, 2, 2 in shuffled order. The sides play no part.
    for (Endpoint& endpoint : endpoints_) number_emissions(endpoint, [&] { return order[--total] / 2; });
  }

  void match_ranks() {
    std::array<std::size_t, 2> totals{};
    for (const Endpoint& endpoint : endpoints_) totals[std::to_underlying(endpoint.side)] += emissions(endpoint);
    // A filler emits at most once per row of the tallest table, so closing the gap may take
    // several. Totals of 20 and 3 with 8 rows need fillers of 8, 8 and 1.
    while (totals[0] != totals[1]) {
      const std::size_t side = totals[0] < totals[1] ? 0 : 1;
      totals[side] +=
          emissions(endpoints_.emplace_back(filler(totals[1 - side] - totals[side], static_cast<EmitSide>(side))));
    }
    message_count_ = totals[0] + 1;

    // Ranks count the main table first. A chiplet's count may depend on its height only at the end of a side.
    const std::size_t main = tables_.size() - 1;
    // The sort is stable, so this shuffle still decides the order of endpoints within one table.
    choose_.shuffle(endpoints_);
    std::ranges::stable_sort(endpoints_, {}, [&](const Endpoint& e) { return e.table == main ? 0 : e.table + 1; });
    std::array<std::size_t, 2> ranks{};
    for (auto it = endpoints_.begin(); it != endpoints_.end(); ++it) {
      const bool open_ended =
          it->table != main && (!it->selector || kind_of(*it->selector) == FixedShapeKind::Periodic);
      if (open_ended && std::any_of(it + 1, endpoints_.end(), [&](const Endpoint& e) { return e.side == it->side; })) {
        // A listed shape with the same cells fixes the count without changing which rows emit, so
        // the totals stay right.
        it->selector = listed_shape(choose_, numerators(*it), true);
      }
      // Each side counts its own ranks from zero, in endpoint and then row order. Rank r of either
      // side therefore gets message r, and the two cancel.
      number_emissions(*it, [&] { return ranks[std::to_underlying(it->side)]++; });
    }
  }

  Element some_element() {
    Element element{.values = some_cells(choose_, choose_.type(), message_count_)};
    const auto index_bytes = [&](std::size_t first, std::size_t count) {
      for (std::size_t row = 0; row < message_count_; ++row) {
        // Takes `count` bytes of the row number from byte `first` on: row 0x1234 with first 1 and
        // count 1 gives 0x12. The count must be 1 to 8, since 0 would shift by 64.
        element.values[row] = TowerB256::from_integer((row >> (8 * first)) & (~std::uint64_t{0} >> (64 - 8 * count)));
      }
    };
    const std::size_t kind = choose_.below(6);
    if (kind == 3) {
      element.source = ConstantKey{element.values[0].words[0], element.values[0].words[1]};
      // The explicit copy matters, because assign must not be given a reference to an element it
      // overwrites.
      element.values.assign(message_count_, TowerB256(element.values[0]));
    } else if (kind == 4 && by_row()) {
      const auto count = choose_.among<std::size_t>({1, 2, 4, 8});
      element.source = RowIndexLeBytesKey{count};
      index_bytes(0, count);
    } else if (kind == 5 && by_row()) {
      const auto byte = choose_.among<std::size_t>({0, 0, 1, 1, 7});
      element.source = RowIndexByteKey{byte};
      index_bytes(byte, 1);
    }
    return element;
  }

  // Only the main table may select with a witness column. No selector is a B128 column.
  std::size_t place_selector(const Endpoint& endpoint, const FixedShape& shape) {
    TableDraft& table = tables_[endpoint.table];
    if (&table == &tables_.back() && matching_ != Matching::Ordered && choose_.one_in(2)) {
      return place(choose_, table, shape_cells(shape, table.rows()), ColumnType::B64);
    }
    return place_pinned(choose_, table, shape, ColumnType::B64);
  }

  void append_source(const Endpoint& endpoint, const Element& element, std::vector<Source>& sources) {
    if (element.values.empty()) return sources.push_back({EmitRankKey{endpoint.side}, "rank"});
    // One time in four a known value goes on to be stored as cells instead, so endpoints of one
    // bus can spell the same key differently.
    if (element.source && !choose_.one_in(4)) return sources.push_back({*element.source, "known"});
    TableDraft& table = tables_[endpoint.table];
    Cells cells;
    // Looks the value up by message, not by row: messages 2, 0 with values a, b, c give the cells
    // c, a.
    for (const std::size_t message : endpoint.messages) cells.push_back(element.values[message]);
    if (choose_.one_in(8))
      return sources.push_back({PhaseColumnKey{place_pinned(choose_, table, DenseShape{cells})}, "phase"});

    const std::size_t column = place(choose_, table, cells);
    auto* list = sources.empty() ? nullptr : std::get_if<ColumnsKey>(&sources.back().key);
    // Joining the columns source just before it keeps the order of the key, which must be the same
    // at all endpoints of the bus.
    if (list != nullptr) return list->column_indices.push_back(column);
    sources.push_back({choose_.one_in(3) ? SourceKey(ColumnsKey{{column}}) : SourceKey(ColumnKey{column}), "column"});
  }

  PermutationCheckSpec spec_of(const Endpoint& endpoint, const std::vector<Element>& key) {
    // Clocked, Pairs and Ordered all become Permutation buses.
    PermutationCheckSpec spec{.kind = matching_ == Matching::Lookup ? BusKind::Lookup : BusKind::Permutation};
    if (endpoint.selector) spec.selector = place_selector(endpoint, *endpoint.selector);
    if (endpoint.recv_selector) spec.recv_selector = place_selector(endpoint, *endpoint.recv_selector);
    for (const Element& element : key) append_source(endpoint, element, spec.sources);
    return spec;
  }

  Choices& choose_;
  Tables& tables_;
  Matching matching_;
  std::vector<Endpoint> endpoints_;
  std::size_t message_count_ = 0;
};

// Two equal endpoints cancel, so these can read any columns that the table has.
void add_mirrored_bus(Choices& choose, TableDraft& table, const std::string& bus_id) {
  PermutationCheckSpec spec{.kind = static_cast<BusKind>(choose.below(2))};
  if (choose.one_in(4)) spec.sources.emplace_back().key = ColumnsKey{};
  for (std::size_t left = choose.between(1, 4); left > 0; --left) {
    // The table must already have a column, or this would be below(0).
    spec.sources.push_back({ColumnKey{choose.below(table.width())}, "column"});
  }
  table.add_endpoint(bus_id, spec);
  table.add_endpoint(bus_id, spec);
}

}  // namespace

// The main table must be the last in `tables`, since match_ranks and place_selector find it there.
// Each bus gets its own BusWriter, so no endpoints carry over.
void add_bus(Choices& choose, Tables& tables, const std::string& bus_id) {
  if (choose.one_in(6)) return add_mirrored_bus(choose, tables[choose.below(tables.size())], bus_id);
  BusWriter(choose, tables).write(bus_id);
}

}  // namespace zorvek::test::random_program
