// The interface through which a built-in chiplet evaluates its own constraints in the zerocheck.
//
// In a round, rows 2p and 2p + 1 of the partly bound table form pair p, and on that pair source s is the line
//
//   f_s(X) = even_s + X * (even_s + odd_s).
//
// A kernel stands for the constraints C_i of its `range()`, with the weights w_i that it was built with. Its value on a
// pair is the polynomial
//
//   K_p(X) = sum_i w_i * C_i(f_0(X), f_1(X), ...),
//
// and its share of the round is sum_p W_p * K_p(X), where W_p is the equality weight of the pair. The engine wants
// that share at some of the round points x_j (`round_points()`). It gets it in one of two ways:
//
//   evaluate    one pair at a time, from values that the engine has read; the engine applies W_p. Always available.
//   transform   all pairs at once, from the sources themselves (for bit slicing); the kernel applies W_p. Optional.
//
// Both must give K_p exactly, whatever the values: a kernel may not assume that the constraints hold. Sum the products
// w_i * C_i in a `B256Accumulator` and reduce once for each result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "field/b256.h"
#include "poly/interpolation.h"
#include "poly/product_terms.h"
#include "poly/round_source.h"

namespace zorvek {

class SkipRoundEvaluator;

// The term indices [first, end); empty unless first < end.
struct TermRange {
  std::size_t first = 0;
  std::size_t end = 0;
};

// What a kernel is built from: the part of a table's `LoweredConstraints` that holds one chiplet. It is only valid
// while the kernel is being built.
struct KernelBinding {
  const LeafIndex* leaf_index = nullptr;
  std::size_t first_column = 0;                  // the table's virtual column that is the chiplet's column 0
  std::span<const ConstraintRange> constraints;  // the weight w_i and the terms of each root of the chiplet

  // The source of a cell of the chiplet; none when no constraint reads that cell.
  [[nodiscard]] std::optional<SourceIndex> source(std::size_t column, bool next_row = false) const {
    return leaf_index->find(first_column + column, next_row);
  }

  // The terms of the chiplet's roots [first_root, end_root), first_root < end_root.
  [[nodiscard]] TermRange terms(std::size_t first_root, std::size_t end_root) const {
    return {constraints[first_root].first_term, constraints[end_root - 1].end_term};
  }
};

// One worker's working memory for one kernel: the values of a list of sources at one round point after another.
// A kernel that needs more derives from it.
class KernelScratch {
 public:
  // `columns` are source indices, in any order. Cell i holds source columns[i].
  explicit KernelScratch(std::span<const SourceIndex> columns = {});
  KernelScratch(const KernelScratch&) = delete;
  KernelScratch& operator=(const KernelScratch&) = delete;
  virtual ~KernelScratch() = default;

  // The cell of a listed source.
  [[nodiscard]] std::uint32_t position(SourceIndex source) const { return positions_[source]; }

  // Sets the cells to the values at x_point of the lines in `pair`, which is indexed by source.
  std::span<const B256> load(std::span<const RowPair> pair, std::size_t point);

  // Moves the cells from x_{point-1} on to x_point: an addition each, and at even points half a product.
  std::span<const B256> advance(std::size_t point);

 private:
  std::vector<SourceIndex> columns_;
  std::vector<std::uint32_t> positions_;
  std::vector<B256> cells_;
  std::vector<B256> slopes_;
};

// The usual body of `InlineKernel::evaluate`: adds `value(cells)`, with the scratch's cells at x_j, into sums[j] for
// first_point <= j < sums.size().
template <class Value>
void evaluate_kernel_rows(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                          KernelScratch& scratch, Value&& value) {
  for (std::size_t j = first_point; j < sums.size(); ++j) {
    sums[j] += value(j == first_point ? scratch.load(pair, j) : scratch.advance(j));
  }
}

// A whole round, as `InlineKernel::transform` sees it.
struct KernelRound {
  // `bound_variables()`, `fold_weights()`, every source in its present form, and `read_pairs`.
  const RoundSources& sources;
  // W_p for every pair p; its size is the number of pairs, a power of two that may be as small as 1.
  std::span<const B256> pair_weights;
  // 0, 1 or 2, whatever `bound_variables()` is.
  std::size_t first_point = 0;
};

// A kernel is only read once built, and serves several workers at once.
class InlineKernel {
 public:
  InlineKernel() = default;
  InlineKernel(const InlineKernel&) = delete;
  InlineKernel& operator=(const InlineKernel&) = delete;
  virtual ~InlineKernel() = default;

  // sums[j] += K_p(x_j) for first_point <= j < sums.size(), where pair[s] is source s on the pair p. Only the entries
  // of `columns()` are filled. `scratch` came from this kernel's `new_scratch` and may be `static_cast`. There are
  // never more sums than `MAX_ROUND_POINTS`. Must not start parallel work.
  virtual void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                        KernelScratch& scratch) const = 0;

  // The lowered terms that this kernel replaces. The ranges of a table's kernels are disjoint.
  [[nodiscard]] virtual TermRange range() const = 0;

  // The sources that `evaluate` reads, in any order.
  [[nodiscard]] virtual std::span<const SourceIndex> columns() const = 0;

  [[nodiscard]] virtual std::unique_ptr<KernelScratch> new_scratch() const {
    return std::make_unique<KernelScratch>(columns());
  }

  // Whether `transform` can serve the round that these sources are in. It is asked before every round, and each kernel
  // decides for itself. `sources.bound_variables()` is 0 on the stored table, 1 after one ordinary round, and at least
  // 4 after a univariate skip. Word bits stay `FoldedWordBit` for at least two bound variables.
  [[nodiscard]] virtual bool matches(const RoundSources& /*sources*/) const { return false; }

  // sums[j] += sum_p W_p * K_p(x_j) for round.first_point <= j < sums.size(). Called once in a round that `matches`
  // accepted, in place of every `evaluate`; it may start parallel work.
  virtual void transform(const KernelRound& /*round*/, std::span<B256> /*sums*/) const {}

  // The kernel's own evaluator of the univariate skip round, if it has one; it lives as long as the kernel.
  [[nodiscard]] virtual const SkipRoundEvaluator* skip_evaluator() const { return nullptr; }
};

using InlineKernels = std::vector<std::unique_ptr<InlineKernel>>;

}  // namespace zorvek
