// On a pair, the kernel's value is s(X) Q(X), where the line s is `round_active` and Q = sum_k w_k E_k is quadratic.
// One pass over the roots finds Q, whatever the number of points.

#include <span>
#include <utility>

#include "chiplets/bit_sliced.h"
#include "chiplets/keccak/chiplet.h"
#include "chiplets/keccak/constraints.h"
#include "chiplets/keccak/skip_evaluator.h"

namespace zorvek {
namespace {

// A polynomial of degree at most 2, by its values at 0 and 1 and its coefficient of X^2.
struct Quadratic {
  B256 even;
  B256 odd;
  B256 lead;

  // In characteristic 2 the coefficient of X is even + odd + lead, so x = 1 gives even + even +
  // odd + lead + lead = odd.
  [[nodiscard]] B256 at(B128 x) const { return even + x * (even + odd + lead + x * lead); }

  [[gnu::always_inline]] friend Quadratic operator+(const Quadratic& f, const Quadratic& g) {
    return {f.even + g.even, f.odd + g.odd, f.lead + g.lead};
  }

  // Of two lines.
  [[gnu::always_inline]] friend Quadratic operator*(const Quadratic& f, const Quadratic& g) {
    // The slope of a line is even + odd, so the product of the two slopes is the new lead. The
    // operands' own leads are dropped, which is right only while both are zero.
    return {f.even * g.even, f.odd * g.odd, (f.even + f.odd) * (g.even + g.odd)};
  }
};

// Runs the constraint text once over a pair of rows, with each cell a line in X. Weights are used
// up as roots are emitted, so an instance serves one pass over one pair.
class PairAlgebra {
 public:
  using Value = Quadratic;
  struct Gate {};

  PairAlgebra(const BoundRoots& roots, std::span<const RowPair> pair)
      : pair_(pair), sources_(roots.sources()), positions_(roots.positions()), weight_(roots.weights().data()) {}

  [[nodiscard]] Value cell(std::size_t column) const { return line(cell_slot(column, false)); }
  [[nodiscard]] Value next(std::size_t column) const { return line(cell_slot(column, true)); }

  [[gnu::always_inline]] static Value sum(std::span<const Value> terms) {
    // There must be at least one term. `iota` meets this because it is called only for bits that
    // some round constant has.
    Value total = terms[0];
#pragma GCC unroll 4
    for (const Value& term : terms.subspan(1)) total = total + term;
    return total;
  }

  // The selector is kept apart and multiplied in once at the end, so there is room for one gate
  // only.
  Gate gate(const Value& selector) {
    selector_ = selector;
    return {};
  }

  [[gnu::always_inline]] void emit_when(Gate /*gate*/, const Value& value) {
    const B256& weight = *weight_++;
    even_.add_product(weight, value.even);
    odd_.add_product(weight, value.odd);
    lead_.add_product(weight, value.lead);
  }

  // The sums are reduced once, and each point then costs two evaluations and one product, of
  // degree 3 in X. Entries before `first_point` are left as they are.
  void add_to(std::size_t first_point, std::span<B256> sums) const {
    const Quadratic total{even_.reduce(), odd_.reduce(), lead_.reduce()};
    for (std::size_t j = first_point; j < sums.size(); ++j) {
      const B128 x = round_points()[j].lo;
      sums[j] += selector_.at(x) * total.at(x);
    }
  }

 private:
  // Two lookups lead from a slot to its values: the slot's position, then the source at that
  // position.
  [[nodiscard]] Value line(std::size_t slot) const {
    const RowPair& line = pair_[sources_[positions_[slot]]];
    return {line.even, line.odd, B256::zero()};
  }

  std::span<const RowPair> pair_;
  std::span<const SourceIndex> sources_;
  std::span<const std::uint32_t> positions_;
  const B256* weight_;
  Value selector_{};
  B256Accumulator even_;
  B256Accumulator odd_;
  B256Accumulator lead_;
};

class KeccakKernel final : public BitSlicedKernel<KeccakText, 2> {
 public:
  // The base class is built before the member, so `roots()` already holds the moved `bound` here.
  KeccakKernel(BoundRoots bound, KeccakText text) : BitSlicedKernel(std::move(bound), text), skip_evaluator_(roots()) {}

  void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                KernelScratch& /*scratch*/) const override {
    const RowPair& active = pair[roots().source(KeccakColumns::ROUND_ACTIVE)];
    // The selector's line is then zero at every point, so the pair would add nothing to `sums`.
    if (active.even.is_zero() && active.odd.is_zero()) return;  // the padding, up to half of a table
    PairAlgebra algebra(roots(), pair);
    text().constraints(algebra);
    algebra.add_to(first_point, sums);
  }

  [[nodiscard]] std::unique_ptr<KernelScratch> new_scratch() const override {
    return std::make_unique<KernelScratch>();
  }

  [[nodiscard]] const SkipRoundEvaluator* skip_evaluator() const override { return &skip_evaluator_; }

 private:
  KeccakSkipEvaluator skip_evaluator_;
};

}  // namespace

std::unique_ptr<InlineKernel> keccak_chiplet_kernel(const KernelBinding& binding) {
  return bind_kernel<KeccakKernel>(binding, KeccakText{});
}

}  // namespace zorvek
