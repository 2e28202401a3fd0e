// A table's sources while a sumcheck binds their variables, lowest first. Every binding is a fold with 2^k weights w_i
// that sum to one,
//
//   f'(row) = sum_i w_i * f(row * 2^k + i),
//
// with the Lagrange weights of the challenge for a univariate skip and (1 + r, r) for an ordinary round. A folded bit
// takes 256 times the room of a stored one, so bits of words stay where they are for the first folds and are read
// through the product of the weights so far. So do other stored columns if their folds would take much memory.
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "base/buffer.h"
#include "base/secret.h"
#include "field/b256.h"
#include "poly/poly_variant.h"
#include "poly/product_terms.h"
#include "poly/word_bit_fold.h"

namespace zorvek {

// A source at the rows 2p and 2p + 1: the values at X = 0 and X = 1 of its line in the round variable.
struct alignas(64) RowPair {
  B256 even;
  B256 odd;
};

// One value for each present row.
struct OwnedColumn {
  Buffer<B256> values;
};

// With w = `RoundSources::fold_weights()`, row r has the value sum_i w_i * stored(r * |w| + i).
struct FoldedWordBit {
  PolyVariant stored;  // a `PolyVariant::WordBit`
};

// The same for a stored column.
struct FoldedColumn {
  PolyVariant stored;  // a `PolyVariant::Column`
};

// A `PolyVariant` gives the present rows directly. Before the first fold that is every source but the linear ones;
// after it, equality indicators and last-row terms, which keep their closed form. Word bits become `FoldedWordBit` and
// later `OwnedColumn`; stored columns may pass through `FoldedColumn`; all others become `OwnedColumn` at once. A
// `LinearSource` never changes.
using RoundSource = std::variant<PolyVariant, FoldedWordBit, FoldedColumn, OwnedColumn, LinearSource>;

// The sources that a round reads, sorted by the way in which they are read. Valid until the next fold.
struct SourceSelection {
  std::vector<WordGroup> word_groups;
  std::vector<SourceIndex> columns;
  std::vector<SourceIndex> linear;  // ascending, so each comes after its components
};

class RoundSources {
 public:
  // Every source has 2^num_vars rows. Their columns are borrowed.
  RoundSources(std::span<const LoweredSource> sources, std::size_t num_vars);

  [[nodiscard]] std::size_t size() const { return sources_.size(); }
  [[nodiscard]] const RoundSource& operator[](SourceIndex source) const { return sources_[source]; }

  [[nodiscard]] std::size_t bound_variables() const { return bound_variables_; }
  [[nodiscard]] std::size_t remaining_variables() const { return num_vars_ - bound_variables_; }
  [[nodiscard]] std::size_t row_count() const { return std::size_t{1} << remaining_variables(); }

  // While a source is read through them: the weights of the 2^bound_variables stored rows behind one present row.
  [[nodiscard]] std::span<const B256> fold_weights() const { return fold_weights_; }

  // The first fold, with any 2^k weights that sum to one, k >= 1.
  void fold_skip_variables(std::span<const B256> weights);

  // The fold with the weights (1 + r, r).
  void bind(const B256& r);

  // The sources `wanted`, and the components of the linear ones among them.
  [[nodiscard]] SourceSelection select(std::span<const SourceIndex> wanted) const;

  // out[i * size() + s] = source s on pair first_pair + i, for i < pairs and every selected s. Starts no parallel work.
  void read_pairs(const SourceSelection& selection, std::size_t first_pair, std::size_t pairs,
                  std::span<RowPair> out) const;

  // One value of a source that is not linear. For many, `read_pairs` is far quicker.
  [[nodiscard]] B256 value_at(SourceIndex source, std::size_t row) const;

  // The value of every source, once all variables are bound.
  [[nodiscard]] SecretVector<B256> claim_values() const;

 private:
  void fold(std::span<const B256> weights);
  void fold_source(RoundSource& source, std::span<const B256> weights) const;
  void materialize(const WordGroup& group);

  std::vector<RoundSource> sources_;
  std::size_t num_vars_;
  std::size_t bound_variables_ = 0;
  std::size_t lazy_columns_ = 0;        // how many stored columns are not yet an `OwnedColumn`
  std::vector<WordGroup> word_groups_;  // every word bit that is not yet an `OwnedColumn`
  std::vector<B256> fold_weights_;
  WordBitFold word_fold_;  // the byte tables of `fold_weights_`
};

}  // namespace zorvek
