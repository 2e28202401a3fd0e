// The values of a set of sources over one block of rows, and on the cosets of the skip domain.
//
// A source with the values 0 and 1 only is read as a `BlockMask` and extended by table. Any other is read as 2^k values
// of the field F, interpolated once by the additive transform and evaluated on each coset by another; in a narrow
// field, a pack of sources goes through these side by side. A linear source is summed on the rows, so only the sum is
// extended.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/secret.h"
#include "skip/bit_extension.h"
#include "skip/work_plan.h"

namespace zorvek {

// The bit extensions of a plan, by coset; in B8 for the cosets that it holds.
struct CosetTables {
  explicit CosetTables(const SkipPlan& plan);

  std::vector<BitExtension<B8>> narrow;
  std::vector<BitExtension<B16>> wide;
};

// Sources of width 1.
class BitSources {
 public:
  // `indices` ascends, and with a linear source it has its children.
  BitSources(const SkipWorkPlan& work, std::vector<SourceIndex> indices);

  std::size_t slot_of(SourceIndex source) const;

  void load(std::size_t block);
  BlockMask mask(std::size_t slot) const { return masks_[slot]; }

 private:
  // The bits that are read of one column of words, as (slot, position).
  struct WordColumn {
    ColumnBuffer words;
    bool next_row;
    std::vector<std::pair<std::size_t, std::size_t>> bits;
  };

  std::size_t k_;
  std::vector<SourceIndex> indices_;
  std::vector<WordColumn> word_columns_;
  std::vector<std::pair<std::size_t, const PolyVariant*>> other_sources_;  // (slot, source)
  std::vector<std::pair<std::size_t, std::size_t>> additions_;             // (a sum's slot, a child's), in order
  SecretVector<BlockMask> masks_;
};

// F is one of B8 ... B256, and at least as wide as the sources.
template <class F>
class BlockSources {
 public:
  // `factors` are the sources whose values are wanted, in any order and with repeats.
  BlockSources(const SkipWorkPlan& work, const CosetTables& tables, std::vector<SourceIndex> factors);

  std::size_t slot_of(SourceIndex factor) const;

  // Reads the rows of a block.
  void load(std::size_t block);

  // Evaluates a factor on a coset that lies in F. This may evaluate other factors there too, so after a `load`
  // the cosets must come in rising order over all factors.
  void extend(std::size_t slot, std::size_t coset);

  // The 2^k values of the factor on the coset of its `extend`, at an address that never changes.
  const F* values(std::size_t slot) const { return &values_[value_runs_[slot] << work_.plan.k]; }

 private:
  static constexpr std::size_t PACK = WordField<F> ? 128 / F::BITS : 1;

  // Where the rows of a source are: a slot of `bits_`, or a run of `rows_`.
  struct Place {
    bool is_bit;
    std::size_t index;
  };
  struct Summand {
    Place place;
    F coefficient;
  };
  struct WordSource {
    const PolyVariant* stored;  // null for a linear source
    std::size_t run;
    std::vector<Summand> summands;
  };

  std::span<F> rows_of(std::size_t run) { return std::span(rows_).subspan(run << work_.plan.k, block_size_); }
  void sum_rows(std::span<const Summand> summands, std::span<F> out);
  void extend_bits(BlockMask mask, std::size_t coset, std::span<F> out) const;
  void extend_pack(std::size_t pack, std::size_t coset);

  const SkipWorkPlan& work_;
  const CosetTables& tables_;
  std::size_t block_size_;
  std::vector<SourceIndex> factors_;  // ascending; a factor's position is its slot
  std::vector<Place> places_;         // by slot
  BitSources bits_;
  std::vector<WordSource> words_;  // ascending
  std::vector<F> omega_;           // the points of the domain, for packs of several

  // Runs of 2^k values. Both lists begin with the factors that are words, in packs. Then `rows_` has the words that are
  // only summands, and `values_` the factors that are bits.
  std::vector<std::size_t> value_runs_;  // by slot
  // The coset on which each pack was last evaluated. Past coset 0 its rows have given way to its coefficients.
  std::vector<std::optional<std::size_t>> pack_cosets_;
  SecretVector<F> rows_;
  SecretVector<F> values_;
};

}  // namespace zorvek
