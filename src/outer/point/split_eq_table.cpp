/*
 * Sums the row weights of a claim point over ranges and residue classes of rows. SplitEqTable
 * factors the weights into a low and a high table with running sums, and gets a range as the
 * difference of two sums that start at row 0. Long strided patterns go to residue_class_sums,
 * which reads the row index from its top bit and merges prefixes of equal remainder, so its work
 * does not grow with the number of rows summed. Addition in the field is XOR, so differences are
 * written as sums.
 */
#include "outer/point/split_eq_table.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

// Entry i sums the first i values, so entry 0 is zero and the last entry is the total.
std::vector<B256> prefix_xor_sums(std::span<const B256> values) {
  std::vector<B256> sums(values.size() + 1, B256::zero());
  std::partial_sum(values.begin(), values.end(), sums.begin() + 1);
  return sums;
}

// The weight of some rows' leading bits, which as a number leave this remainder.
struct Prefix {
  std::uint64_t remainder = 0;
  B256 weight{};
};

// Long division of the row index, from its top bit down. A quotient q at row bit u multiplies by power^(q 2^u).
class RowDivision {
 public:
  RowDivision(const SkipPointWeights& point, std::uint64_t modulus, std::optional<B128> power)
      : point_(point), modulus_(modulus) {
    if (!power) return;
    for (B128 p = *power; squares_.size() < point.num_vars(); p = square(p)) squares_.push_back(p);
    for (B128 p = B128::one(); powers_.size() < point.weights.size(); p *= *power) powers_.push_back(p);
  }

  // The prefix followed by row bit u being 0, and being 1.
  std::array<Prefix, 2> extend(const Prefix& prefix, std::size_t u) const {
    // In characteristic 2 the factor 1 - r of a 0 bit is 1 + r, so one product serves both
    // extensions.
    const B256 at_one = prefix.weight * point_.coordinates[u - point_.block_vars()];
    std::array<Prefix, 2> longer{{{2 * prefix.remainder, prefix.weight + at_one}, {2 * prefix.remainder + 1, at_one}}};
    for (Prefix& next : longer) {
      if (next.remainder < modulus_) continue;
      // One subtraction is enough, since 2 (modulus - 1) + 1 is less than 2 modulus. It means that
      // the quotient has a 1 at bit u.
      next.remainder -= modulus_;
      if (!squares_.empty()) next.weight *= squares_[u];
    }
    return longer;
  }

  // Adds the first `rows` rows of the block that a complete prefix selects.
  void add_block(const Prefix& prefix, std::size_t rows, std::span<B256> sums) const {
    const B256Multiplier weight(prefix.weight);
    // Quotients in a block stay below the block's size, so `powers_` needs one entry per row of
    // it. With modulus 3, blocks of 4 and remainder 2, the numbers 8 to 11 have quotients 2, 3, 3,
    // 3.
    const std::uint64_t first = prefix.remainder * point_.weights.size();
    for (std::size_t j = 0; j < rows; ++j) {
      const B256 term = weight * point_.weights[j];
      sums[(first + j) % modulus_] += powers_.empty() ? term : powers_[(first + j) / modulus_] * term;
    }
  }

 private:
  const SkipPointWeights& point_;
  std::uint64_t modulus_;
  std::vector<B128> squares_;  // power^(2^u)
  std::vector<B128> powers_;   // power^q, for the quotients inside a block
};

}  // namespace

// `below` holds, by remainder, the prefixes that are less than the bound's; `tight` is the bound's own.
std::vector<B256> residue_class_sums(const SkipPointWeights& point, std::uint64_t bound, std::uint64_t modulus,
                                     std::optional<B128> power) {
  const RowDivision division(point, modulus, power);
  std::vector<B256> below(modulus, B256::zero());
  // A bound past the last row puts the empty prefix below it at once, and `tight` keeps weight
  // zero and adds nothing.
  Prefix tight;
  (bound >= pow2(point.num_vars()) ? below[0] : tight.weight) = B256::one();

  for (std::size_t u = point.num_vars(); u-- > point.block_vars();) {
    std::vector<B256> longer(modulus, B256::zero());
    for (std::uint64_t c = 0; c < modulus; ++c) {
      for (const Prefix& next : division.extend({c, below[c]}, u)) longer[next.remainder] += next.weight;
    }
    const std::array<Prefix, 2> next = division.extend(tight, u);
    const std::size_t bit = (bound >> u) & 1;
    // Where the bound has a 1, the prefix that takes a 0 instead falls below it for good, whatever
    // bits follow.
    if (bit == 1) longer[next[0].remainder] += next[0].weight;
    tight = next[bit];
    below = std::move(longer);
  }

  std::vector<B256> sums(modulus, B256::zero());
  for (std::uint64_t c = 0; c < modulus; ++c) {
    if (!below[c].is_zero()) division.add_block({c, below[c]}, point.weights.size(), sums);
  }
  division.add_block(tight, bound % point.weights.size(), sums);
  return sums;
}

// The low table covers at least the skip block, whose weights are given as a table and not bit by
// bit.
SplitEqTable::SplitEqTable(const SkipPointWeights& point)
    : point_(point),
      eqw_(split_eq_weights(point, std::max(point.num_vars() / 2, point.block_vars())).value()),
      low_prefix_(prefix_xor_sums(eqw_.low)),
      high_prefix_(prefix_xor_sums(eqw_.high)) {}

B256 SplitEqTable::value(std::uint64_t row) const {
  if (row >= num_rows()) return B256::zero();
  return eqw_.low[row & (eqw_.low.size() - 1)] * eqw_.high[row >> log2_exact(eqw_.low.size())];
}

// Whole low blocks plus the started one: with 8 low entries, bound 21 takes blocks 0 and 1 and 5
// rows of block 2.
B256 SplitEqTable::prefix(std::uint64_t bound) const {
  if (bound >= num_rows()) return low_prefix_.back();  // the high table sums to one
  const std::uint64_t block = bound / eqw_.low.size();
  return low_prefix_[bound % eqw_.low.size()] * eqw_.high[block] + low_prefix_.back() * high_prefix_[block];
}

// The span stays valid while the table lives, as map entries do not move when others are added.
std::span<const B256> SplitEqTable::offset_weights(std::uint64_t origin, std::uint64_t stride, std::uint64_t count) {
  const auto [entry, is_new] = memo_.try_emplace({origin, stride, count});
  if (is_new) entry->second = sum_offset_weights(origin, stride, count);
  return entry->second;
}

std::vector<B256> SplitEqTable::sum_offset_weights(std::uint64_t origin, std::uint64_t stride,
                                                   std::uint64_t count) const {
  std::vector<B256> sums(stride, B256::zero());
  // Saturation keeps a huge pattern from wrapping round to a small end; rows past the table weigh
  // nothing.
  const std::uint64_t end = std::min(saturating_add(origin, saturating_mul(stride, count)), num_rows());
  if (origin >= end) return sums;
  if (stride == 1) return {prefix(end) + prefix(origin)};
  if (is_short(count)) {
    for (std::uint64_t row = origin; row < end; ++row) sums[(row - origin) % stride] += value(row);
    return sums;
  }
  const std::vector<B256> to_end = residue_class_sums(point_, end, stride);
  const std::vector<B256> to_origin = residue_class_sums(point_, origin, stride);
  // Offsets count from the origin but classes from row 0: with origin 5 and stride 3, offset 0 is
  // class 2.
  for (std::uint64_t o = 0; o < stride; ++o) sums[o] = to_end[(origin + o) % stride] + to_origin[(origin + o) % stride];
  return sums;
}

}  // namespace zorvek
