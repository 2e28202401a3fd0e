// The plan of a table's univariate skip: how many row variables (k) the skip round replaces, over how many cosets (m)
// of a 2^k-point subspace its polynomial is sent, and in which lane field that domain lies. The plan is a function of
// the table's shape alone, so prover and verifier derive it apart and it is never transmitted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvek {

struct TableShape;

// The lane field that holds the skip domain.
enum class SkipLane : std::uint8_t { B8, B16 };

struct SkipPlan {
  // No plan folds more variables than this: a block has at most 128 rows.
  static constexpr std::size_t MAX_K = 7;

  std::size_t k = 0;  // variables folded into the skip round; 0 (with m = 0) for no skip
  std::size_t m = 0;  // cosets of the domain: the degree bound of the table's zerocheck
  SkipLane lane = SkipLane::B8;

  static SkipPlan choose(const TableShape& shape);
  static SkipPlan choose(std::size_t num_vars, std::size_t m, bool needs_wide_lanes);

  bool skips() const { return k != 0; }
  // The rows of a block, and the points of a coset.
  std::size_t block_size() const { return std::size_t{1} << k; }
  // The points of the domain, and the values of the skip round; 0 for no skip.
  std::size_t domain_size() const { return m << k; }

  // The values that a zerocheck of this degree publishes. Value 0 of a round follows from the claim, and is left out.
  std::size_t published_values(std::size_t num_vars, std::size_t degree) const {
    return (skips() ? domain_size() - 1 : 0) + degree * (num_vars - k);
  }

  friend bool operator==(const SkipPlan&, const SkipPlan&) = default;
};

// How many values of the one-time pad the proof of a table of this shape takes.
std::size_t masked_scalar_count(const TableShape& shape);

}  // namespace zorvek
