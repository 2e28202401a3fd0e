// Sums of the row weights eqw of a claim point (skip/skip_weights.h) over rows that follow a pattern. None of them
// makes a pass over the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "field/b256.h"
#include "skip/skip_weights.h"

namespace zorvek {

// Entry j is the sum of eqw(x) power^(x div modulus) over the rows x < bound with x mod modulus = j.
std::vector<B256> residue_class_sums(const SkipPointWeights& point, std::uint64_t bound, std::uint64_t modulus,
                                     std::optional<B128> power = std::nullopt);

// eqw as the product of two tables of about 2^(n/2) entries. Borrows the point.
class SplitEqTable {
 public:
  explicit SplitEqTable(const SkipPointWeights& point);

  const SkipPointWeights& point() const { return point_; }
  std::uint64_t num_rows() const { return eqw_.low.size() * eqw_.high.size(); }

  // eqw(row); zero past the last row.
  B256 value(std::uint64_t row) const;

  // The sum of eqw(x) over x < bound.
  B256 prefix(std::uint64_t bound) const;

  // Whether a pattern that repeats this often is summed faster row by row than by its residue classes.
  bool is_short(std::uint64_t count) const { return count <= point_.weights.size() + point_.coordinates.size(); }

  // Entry o is the sum of eqw(origin + j stride + o) over j < count. It is computed once, as the columns of a table
  // tend to share their patterns.
  std::span<const B256> offset_weights(std::uint64_t origin, std::uint64_t stride, std::uint64_t count);

 private:
  std::vector<B256> sum_offset_weights(std::uint64_t origin, std::uint64_t stride, std::uint64_t count) const;

  const SkipPointWeights& point_;
  SplitEqWeights eqw_;
  std::vector<B256> low_prefix_;
  std::vector<B256> high_prefix_;
  std::map<std::array<std::uint64_t, 3>, std::vector<B256>> memo_;
};

}  // namespace zorvek
