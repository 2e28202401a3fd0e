/*
 * Checks the buses whose keys carry an EmitRank source and works out the rank at which each
 * endpoint starts. The entry points that take tables all go through collect_ordered_buses. It
 * first has check_ordered_bus_endpoints apply the rules and reduce each selector to a RankShape,
 * then counts the emissions of each shape and adds them up by bus and side. Ranks follow the order
 * of the tables and of their endpoints, because the total so far is the next endpoint's start.
 * Where a count depends on an unknown height, the total of its side becomes unknown and stays so.
 */
#include "program/ordered_bus.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {
namespace {

using BusSide = std::pair<std::string_view, EmitSide>;

// The rows that a selector selects, before the height is looked at.
struct RankShape {
  RowSet segments;
  bool periodic = false;  // one segment, repeated to the end of the table
};

// The place of the EmitRank element in a key.
struct RankSlot {
  // Counted in key elements, not in sources.
  std::size_t position = 0;
  std::size_t key_width = 0;
  EmitSide side = EmitSide::Request;
};

// The bus id inside bus_side is a view, so these records must not outlive the tables they were
// made from.
struct OrderedEndpoint {
  std::size_t table;
  std::size_t position;  // among the table's endpoints
  BusSide bus_side;
  // Index into OrderedEndpoints::shapes, which runs on across tables.
  std::size_t shape;
};

// Many endpoints may share one long selector, so a table has one shape a selector, not one an endpoint.
struct OrderedEndpoints {
  std::vector<OrderedEndpoint> endpoints;
  std::vector<RankShape> shapes;
};

Failure refuse(std::string_view message) { return protocol_error("logup_bus", message); }

Result<bool> is_selected(const TowerB256& value) {
  if (!value.in_subfield(1)) {
    return refuse("ordered bus selector takes a value outside {0, 1}; a rank counts rows where it is one");
  }
  return value.is_one();
}

Result<std::vector<std::uint64_t>> count_selector_ones(std::span<const TowerB256> values) {
  std::vector<std::uint64_t> ones;
  for (std::size_t offset = 0; offset < values.size(); ++offset) {
    if (ZORVEK_TRY(is_selected(values[offset]))) ones.push_back(offset);
  }
  return ones;
}

// The count of 1 is provisional: ordered_selector_segments replaces it once the height is known.
// Until then it lets the height test ask whether a single period fits.
RankShape periodic_shape(std::vector<std::uint64_t> ones, std::uint64_t period) {
  RankShape shape{.periodic = true};
  shape.segments.push_back({.ones = std::move(ones), .stride = period, .count = 1});
  return shape;
}

Result<RankShape> segments_shape(std::span<const Segment> segments) {
  RankShape shape;
  for (const Segment& segment : segments) {
    auto ones = ZORVEK_TRY(count_selector_ones(segment.values));
    shape.segments.push_back({std::move(ones), segment.stride, segment.count, segment.origin});
  }
  return shape;
}

// One segment that ends with the last selected row.
Result<RankShape> sparse_shape(std::span<const SparseEntry> entries) {
  // The stride starts at 1 so that it is not zero even if no row is selected, and entries of value
  // zero do not extend it. Selected rows 9 and 4 become ones {4, 9}, stride 10, count 1, origin 0.
  RankSegment rows{.stride = 1, .count = 1};
  for (const auto& [row, value] : entries) {
    if (!ZORVEK_TRY(is_selected(value))) continue;
    rows.ones.push_back(row);
    rows.stride = std::max(rows.stride, saturating_add(row, 1));
  }
  // Entries come in any order, but ranks follow the order of ones, which must ascend.
  std::ranges::sort(rows.ones);
  RankShape shape;
  shape.segments.push_back(std::move(rows));
  return shape;
}

Result<RankShape> rank_shape(std::optional<std::size_t> selector, const PinIndex& pins) {
  // No selector means that every row emits, which is a period of 1 whose only offset is selected.
  if (!selector) return periodic_shape({0}, 1);
  const FixedColumn* pin = pins.find(*selector);
  if (pin == nullptr) {
    return refuse("ordered bus selector is a witness column; the verifier counts ranks over the pinned shape");
  }
  // This ensures that there are as many values as the stride and that no end overflows, on which
  // the later arithmetic rests. The height rules are left to ordered_selector_segments. The type
  // B128 leaves the values unrestricted here, so that is_selected judges them with its own
  // message.
  ZORVEK_TRY(validate_fixed_column(pin->shape, ColumnType::B128, std::nullopt));
  if (const auto* periodic = std::get_if<PeriodicShape>(&pin->shape)) {
    auto ones = ZORVEK_TRY(count_selector_ones(periodic->values));
    return periodic_shape(std::move(ones), periodic->period);
  }
  if (const auto* sparse = std::get_if<SparseShape>(&pin->shape)) return sparse_shape(sparse->entries);
  if (const auto* cadence = std::get_if<CadenceShape>(&pin->shape)) return segments_shape({cadence, 1});
  if (const auto* several = std::get_if<SegmentsShape>(&pin->shape)) return segments_shape(several->segments);
  return refuse("ordered bus selector must be None or pinned to Cadence, Segments, Periodic or Sparse");
}

// Adds up the widths of the sources before the rank to get its position: after sources of widths 1
// and 2, it is 3. The loop goes on past the rank, both to complete the key width and to catch a
// second rank.
Result<RankSlot> find_rank_slot(const PermutationCheckSpec& spec) {
  std::optional<RankSlot> slot;
  std::size_t width = 0;
  for (const Source& source : spec.sources) {
    if (const auto* rank = std::get_if<EmitRankKey>(&source.key)) {
      if (slot) return refuse("ordered bus endpoint carries more than one EmitRank source");
      slot = RankSlot{.position = width, .side = rank->side};
    }
    width += source.width();
  }
  if (!slot) {
    return refuse("ordered bus endpoint has no EmitRank source; a witness column in the clock slot mimics any rank");
  }
  slot->key_width = width;
  return *slot;
}

// The rules of an endpoint's key and kind; `bus_slot` is that of the first endpoint of its bus. Returns its side.
Result<EmitSide> check_ordered_spec(const PermutationCheckSpec& spec, std::optional<RankSlot>& bus_slot) {
  const RankSlot slot = ZORVEK_TRY(find_rank_slot(spec));
  // Writes through to the map entry of the bus, so the first endpoint sets the slot that the
  // others must match, in whichever table they are.
  if (!bus_slot) bus_slot = slot;
  if (slot.position != bus_slot->position || slot.key_width != bus_slot->key_width) {
    return refuse("ordered bus endpoints disagree on the EmitRank slot position or on the key width");
  }
  if (spec.kind == BusKind::Lookup) {
    return refuse("ordered bus endpoint is Lookup kind; ranks order Permutation buses only");
  }
  if (spec.recv_selector) return refuse("ordered bus endpoint has a recv_selector; a paired row has no single rank");
  return slot.side;
}

// A bus is ordered as soon as one of its endpoints has an EmitRank source.
std::map<std::string_view, std::optional<RankSlot>> find_ordered_buses(std::span<const OrderedBusTable> tables) {
  // A pass of its own, before any endpoint is checked: an endpoint without a rank must be refused
  // even if it comes before the one that makes its bus ordered.
  const auto is_rank = [](const Source& source) { return source.kind() == SourceKind::EmitRank; };
  std::map<std::string_view, std::optional<RankSlot>> buses;
  for (const OrderedBusTable& table : tables) {
    for (const auto& [bus_id, spec] : table.endpoints) {
      if (std::ranges::any_of(spec.sources, is_rank)) buses.try_emplace(bus_id);
    }
  }
  return buses;
}

Result<OrderedEndpoints> check_ordered_bus_endpoints(std::span<const OrderedBusTable> tables) {
  auto buses = find_ordered_buses(tables);
  OrderedEndpoints ordered;
  std::set<BusSide> open_ended;  // sides whose count so far depends on a height that the prover picks
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const PinIndex pins(tables[t].fixed_columns);
    // Made anew for each table, since a selector is a column number of that table. The empty
    // selector is a key like any other.
    std::map<std::optional<std::size_t>, std::size_t> shape_of_selector;
    for (std::size_t e = 0; e < tables[t].endpoints.size(); ++e) {
      const auto& [bus_id, spec] = tables[t].endpoints[e];
      const auto bus = buses.find(bus_id);
      if (bus == buses.end()) continue;
      const BusSide bus_side{bus_id, ZORVEK_TRY(check_ordered_spec(spec, bus->second))};

      // The size is read before the push, so it is the index that the new shape is about to get.
      const auto [known, is_new] = shape_of_selector.try_emplace(spec.selector, ordered.shapes.size());
      if (is_new) ordered.shapes.push_back(ZORVEK_TRY(rank_shape(spec.selector, pins)));
      const std::size_t shape = known->second;

      // Tested before the insertion below, so the open-ended endpoint itself is accepted and any
      // later one on its side is refused. The later one would start at a rank that moves with the
      // chiplet's height.
      if (open_ended.contains(bus_side)) {
        return refuse(
            "ordered bus chiplet endpoint with a None or Periodic selector must be last on its side; the prover picks "
            "the chiplet's height");
      }
      if (ordered.shapes[shape].periodic && tables[t].height_kind != HeightKind::Main) open_ended.insert(bus_side);
      ordered.endpoints.push_back({t, e, bus_side, shape});
    }
  }
  return ordered;
}

// The shape's rows in a table of 2^num_vars rows. Shapes are validated, so no end overflows.
Result<RowSet> ordered_selector_segments(const RankShape& shape, std::size_t num_vars) {
  if (num_vars > 63) return protocol_error("emit_rank", "table num_vars exceeds the address width");
  const std::uint64_t height = pow2(num_vars);
  RowSet rows = shape.segments;
  for (RankSegment& segment : rows) {
    // For a periodic shape the count is still 1, so this shows that the period fits and that the
    // division below gives at least 1. The period is a power of two, so it also divides the height
    // exactly: period 4 in 32 rows gives count 8.
    if (segment.origin + segment.stride * segment.count > height) {
      return refuse("ordered bus selector reaches past the table height");
    }
    if (shape.periodic) segment.count = height / segment.stride;
  }
  return rows;
}

struct Emissions {
  std::shared_ptr<const RowSet> rows;  // null while the height is unknown
  std::optional<std::uint64_t> count;  // none if it depends on that height
};

Result<Emissions> emissions_of(const RankShape& shape, const OrderedBusTable& table) {
  // Without a height, only a shape that does not repeat has a known count. Its rows stay null, as
  // they could not be held against the table's end.
  if (table.height_kind == HeightKind::Unknown) {
    return shape.periodic ? Emissions{} : Emissions{.count = ordered_side_emit_count(shape.segments)};
  }
  RowSet rows = ZORVEK_TRY(ordered_selector_segments(shape, table.num_vars));
  const std::uint64_t count = ordered_side_emit_count(rows);
  return Emissions{std::make_shared<const RowSet>(std::move(rows)), count};
}

struct Ranking {
  std::map<BusSide, std::optional<std::uint64_t>> totals;  // none where some count is unknown
  std::vector<RankClocks> clocks;                          // by table, as far as rows and ranks are known
};

Result<Ranking> collect_ordered_buses(std::span<const OrderedBusTable> tables) {
  const OrderedEndpoints ordered = ZORVEK_TRY(check_ordered_bus_endpoints(tables));
  Ranking ranking;
  for (const OrderedBusTable& table : tables) ranking.clocks.emplace_back(table.endpoints.size());

  std::vector<Emissions> by_shape;  // shapes are numbered in the order of their first use
  for (const OrderedEndpoint& endpoint : ordered.endpoints) {
    const OrderedBusTable& table = tables[endpoint.table];
    // Holds exactly at a shape's first use, because endpoints are visited in the order in which
    // their shapes were numbered. Later endpoints with that selector share the same rows.
    if (endpoint.shape == by_shape.size()) {
      by_shape.push_back(ZORVEK_TRY(emissions_of(ordered.shapes[endpoint.shape], table)));
    }
    const auto& [rows, count] = by_shape[endpoint.shape];
    auto& total = ranking.totals.try_emplace(endpoint.bus_side, 0).first->second;
    if (total && count) {
      // The clock takes the total before this endpoint's count is added. Counts 8, 4 and 2 on one
      // side give starts 0, 8 and 12, and a total of 14.
      if (rows) ranking.clocks[endpoint.table][endpoint.position] = RankClock{rows, *total, table.num_vars};
      total = ZORVEK_TRY(add_rank_count(*total, *count));
    } else {
      // Later endpoints of the side find the total empty and end up here too, so none gets a clock
      // with a guessed start.
      total.reset();
    }
  }
  return ranking;
}

}  // namespace

// For validated shapes this cannot overflow: the offsets are distinct and below the stride, so a
// segment has at most stride * count rows, and segments are disjoint.
std::uint64_t ordered_side_emit_count(const RowSet& rows) {
  std::uint64_t count = 0;
  for (const RankSegment& segment : rows) count += segment.ones.size() * segment.count;
  return count;
}

Result<std::uint64_t> add_rank_count(std::uint64_t total, std::uint64_t count) {
  // The saturating sum keeps an overflow from wrapping to a value below the limit. A total of p -
  // 1 passes and p does not.
  if (saturating_add(total, count) >= RANK_ORDER) {
    return refuse("an ordered bus side emits p = 67280421310721 times or more; rank labels would repeat");
  }
  return total + count;
}

Result<void> check_ordered_buses(const OrderedBusTable& table) {
  ZORVEK_TRY(collect_ordered_buses({&table, 1}));
  return {};
}

Result<void> check_ordered_buses_balance(std::span<const OrderedBusTable> tables) {
  const auto totals = ZORVEK_TRY(collect_ordered_buses(tables)).totals;
  for (const auto& [bus_side, total] : totals) {
    // Each side is compared with the Response side of its bus, so a Response entry only meets
    // itself. Known totals of 12 requests and 8 responses are refused.
    const auto responses = totals.find({bus_side.first, EmitSide::Response});
    if (total && responses != totals.end() && responses->second && responses->second != total) {
      return refuse("ordered bus sides emit different counts; the bus cannot balance");
    }
  }
  return {};
}

Result<std::vector<RankClocks>> assign_rank_clocks(std::span<const OrderedBusTable> tables) {
  for (const OrderedBusTable& table : tables) {
    // An unknown height would leave rows null and clocks empty, which a caller could not tell from
    // endpoints that are not ordered.
    ZORVEK_CHECK(table.height_kind != HeightKind::Unknown, "rank clocks need the height of every table");
  }
  return ZORVEK_TRY(collect_ordered_buses(tables)).clocks;
}

}  // namespace zorvek
