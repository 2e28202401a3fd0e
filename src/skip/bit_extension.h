// Extension of bit columns from the rows of a block to one coset of the skip domain, by table look-ups.
//
// The interpolant of the bits f_r is sum_r f_r L_r(X), and because the rows are a subspace, L_r(X) = L_0(X + p(r)). So
// on coset c it has the values sum_r f_r K[v xor r], with K[v] = L_0(p(c 2^k + v)). One table holds that sum for every
// pattern of the first eight rows; the next eight rows use the same entry with its values permuted, and so on.
#pragma once

#include <cstddef>
#include <span>

#include "base/buffer.h"
#include "field/lane.h"
#include "platform/vector.h"

namespace zorvek {

// A bit column over one block: bit r (of the low word first) is row r. Bits past the block mean nothing.
using BlockMask = V128;

// F is B8 or B16. Immutable, so one serves all workers.
template <class F>
class BitExtension {
 public:
  // The smallest block fills one vector of B8.
  static constexpr std::size_t MIN_K = 4;

  // Whether the coset's points, and so the values on it, lie in F.
  static constexpr bool holds(std::size_t k, std::size_t coset) { return (coset << k) >> F::BITS == 0; }

  // Needs MIN_K <= k <= SkipPlan::MAX_K and `holds(k, coset)`. Coset 0 gives the bits themselves.
  BitExtension(std::size_t k, std::size_t coset);

  // out[v] = f(p(coset 2^k + v)) for v < 2^k, where f interpolates the rows.
  void extend(BlockMask rows, std::span<F> out) const;

 private:
  std::size_t k_;
  Buffer<V128> table_;  // 256 entries of 2^k values
};

}  // namespace zorvek
