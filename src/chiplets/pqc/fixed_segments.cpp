/*
 * Gathers the nonzero stretches of each fixed column as segments and then turns them into pins.
 * Pushes append to a list kept by column, and the final call moves those lists out, so it comes
 * last and uses up the object.
 */
#include "chiplets/pqc/fixed_segments.h"

#include <algorithm>
#include <utility>

namespace zorvek {

void FixedSegments::push_constant_run(std::size_t column, std::uint64_t origin, std::uint64_t count,
                                      std::uint64_t value) {
  // Zero is what a column holds by default, so such a run needs no segment.
  if (count == 0 || value == 0) return;
  std::vector<TowerB256> values{TowerB256::from_integer(value)};
  std::vector<Segment>& segments = segments_[column];
  // Equal values mean the last segment also has a single value and stride 1, so origin + count is
  // the row after it. Runs of 4 rows at 0 and 3 rows at 4 become one of 7.
  if (!segments.empty() && segments.back().values == values &&
      segments.back().origin + segments.back().count == origin) {
    segments.back().count += count;
  } else {
    segments.push_back({.values = std::move(values), .stride = 1, .count = count, .origin = origin});
  }
}

void FixedSegments::push_pattern_segment(std::size_t column, const PatternRegion& region,
                                         const FixedColumnFn& value_at) {
  std::vector<TowerB256> values(region.stride());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // With a period of 4, i = 6 is row 2 of block 1.
    values[i] = TowerB256::from_integer(value_at(i / region.period, i % region.period));
  }
  if (region.repeats == 0 || std::ranges::all_of(values, &TowerB256::is_zero)) return;
  segments_[column].push_back(
      {.values = std::move(values), .stride = region.stride(), .count = region.repeats, .origin = region.origin});
}

std::vector<FixedColumn> FixedSegments::fixed_columns(std::span<const std::size_t> columns) && {
  std::vector<FixedColumn> pins(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    pins[i].col_idx = columns[i];
    // The list is moved out, so `columns` should name a column once.
    if (const auto found = segments_.find(columns[i]); found != segments_.end()) {
      pins[i].shape.emplace<SegmentsShape>().segments = std::move(found->second);
    } else {
      pins[i].shape.emplace<SparseShape>();
    }
  }
  return pins;
}

}  // namespace zorvek
