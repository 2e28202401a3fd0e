// The fixed columns of a polynomial chiplet, gathered from constant runs and repeated patterns. Values are tower
// integers. Each column must receive its rows in ascending order, and is zero wherever it received nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "program/fixed_column.h"

namespace zorvek {

// The rows from `origin` on: `repeats` times a pattern of `blocks` blocks of `period` rows each.
struct PatternRegion {
  std::uint64_t origin = 0;
  std::uint64_t repeats = 0;
  std::size_t blocks = 0;
  std::size_t period = 0;

  [[nodiscard]] std::size_t stride() const { return blocks * period; }
  [[nodiscard]] std::uint64_t rows() const { return repeats * stride(); }
};

// The value at row `pos` of block `block` of a pattern.
using FixedColumnFn = std::function<std::uint64_t(std::size_t block, std::size_t pos)>;

class FixedSegments {
 public:
  // A run that continues the column's last run with the same value joins it.
  void push_constant_run(std::size_t column, std::uint64_t origin, std::uint64_t count, std::uint64_t value);
  void push_pattern_segment(std::size_t column, const PatternRegion& region, const FixedColumnFn& value_at);

  // The pins of these columns, in this order.
  [[nodiscard]] std::vector<FixedColumn> fixed_columns(std::span<const std::size_t> columns) &&;

 private:
  std::map<std::size_t, std::vector<Segment>> segments_;  // by column; no segment is all zero
};

}  // namespace zorvek
