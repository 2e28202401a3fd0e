/*
 * Keeps the sources of one table through a sumcheck and shortens them at every fold. A source
 * keeps a closed form, becomes an owned column, or stays in storage and is read through
 * `fold_weights_`, the product of the weights so far. `fold` first updates the shared counters and
 * weights, then rewrites the sources in parallel, and then makes columns of the word bits if it is
 * time. Between folds, `select` sorts the wanted sources by how they are read, and `read_pairs`
 * fills a block of row pairs from them. Once no variable is left, `claim_values` reads the single
 * row.
 */
#include "poly/round_source.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "base/bits.h"
#include "base/check.h"
#include "base/overloaded.h"
#include "field/sequences.h"
#include "platform/parallel.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

// A parallel task is worth starting for this many values read.
constexpr std::size_t FOLD_CHUNK_WORK = 8192;

// The most rows that are read through a buffer on the stack at a time.
constexpr std::size_t READ_ROWS = 128;

// The most variables that word bits stay folded for. Each of those rounds costs a pass over the words and halves the
// columns that are made afterwards; from 2^22 rows on these have 2^15 rows.
std::size_t lazy_limit(std::size_t num_vars) {
  // With 20 variables the limit is 6, so bits become columns no earlier than at 7 bound variables,
  // with 2^13 rows left. Both branches agree on 6 at 22 variables.
  if (num_vars > 22) return num_vars - 16;
  return std::clamp<std::size_t>(num_vars, 12, 16) - 10;
}

// Bits and stored columns also stay folded while their folds would be large, up to these many bound variables. Then
// a folded bit takes half the room of the stored one, and a folded B128 column half as well. A stored column that
// stays folded is read, and its cells lifted, again in every round, so it stays so for one variable only.
constexpr std::size_t SMALL_BIT_VARS = 9;
constexpr std::size_t SMALL_COLUMN_VARS = 2;

bool is_large(std::size_t columns, std::size_t rows) { return columns * rows * sizeof(B256) > std::size_t{8} << 20; }

std::size_t member_count(std::span<const WordGroup> groups) {
  std::size_t count = 0;
  for (const WordGroup& group : groups) count += group.members.size();
  return count;
}

// The rows of one source within a block of pairs.
class PairCells {
 public:
  PairCells(std::span<RowPair> block, std::size_t width, SourceIndex source) : first_(&block[source]), width_(width) {}

  B256& operator[](std::size_t row) const {
    // The pairs of one source lie `width_` entries apart: row 5 is the odd half of pair 2, at
    // first_[2 * width_].
    RowPair& pair = first_[row / 2 * width_];
    return row % 2 == 0 ? pair.even : pair.odd;
  }

 private:
  RowPair* first_;
  std::size_t width_;
};

// Works in runs that end with the buffer or with the last stored row. In a column of 8 rows with
// `next_row` set, the rows 6 and 7 are read as row 7 and, after the wrap, row 0.
void read_column(const PolyVariant::Column& column, std::size_t first_row, std::size_t rows, PairCells out) {
  std::array<B128, READ_ROWS> lifted;
  for (std::size_t done = 0; done < rows;) {
    const std::size_t row = (first_row + done + (column.next_row ? 1 : 0)) & (column.cells.rows - 1);
    const std::size_t count = std::min({rows - done, READ_ROWS, column.cells.rows - row});
    column.cells.lift_rows(row, std::span(lifted).first(count));
    for (std::size_t i = 0; i < count; ++i) out[done++] = B256(lifted[i]);
  }
}

// Rows that differ only in their low bits share the factor of the high ones, so a row costs about one product.
void read_eq(const PolyVariant::EqIndicator& eq, std::size_t first_row, std::size_t rows, PairCells out) {
  const std::span<const B256> point = eq.point;
  for (std::size_t done = 0; done < rows;) {
    const std::size_t row = first_row + done;
    // The largest aligned block that starts at `row` and fits in the rest: from row 4 with 6 rows
    // to go it covers rows 4 to 7, and then rows 8 and 9.
    const std::size_t low = std::countr_zero(row | std::bit_floor(rows - done));
    out[done] = eq.scale * eq_at_row(point.subspan(low), row >> low);
    // Each step doubles the filled rows. The upper half gets the factor point[j], and adding it to
    // the lower half leaves the factor 1 + point[j] there, with no second product.
    for (std::size_t j = 0; j < low; ++j) {
      for (std::size_t x = done; x < done + pow2(j); ++x) {
        out[x + pow2(j)] = point[j] * out[x];
        out[x] += out[x + pow2(j)];
      }
    }
    done += pow2(low);
  }
}

void read_poly(const PolyVariant& poly, std::size_t first_row, std::size_t rows, PairCells out) {
  if (const auto* column = poly.as<PolyVariant::Column>()) {
    read_column(*column, first_row, rows, out);
  } else if (const auto* eq = poly.as<PolyVariant::EqIndicator>()) {
    read_eq(*eq, first_row, rows, out);
  } else {
    for (std::size_t i = 0; i < rows; ++i) out[i] = poly.value_at(first_row + i);
  }
}

// Takes the components from `lines`, which must already hold them for this pair. A coefficient of
// one needs no product; the other products are accumulated and reduced once for each side.
RowPair linear_pair(const LinearSource& linear, const RowPair* lines) {
  RowPair sum{.even = B256::zero(), .odd = B256::zero()};
  B256Accumulator even;
  B256Accumulator odd;
  bool has_products = false;
  for (std::size_t k = 0; k < linear.indices.size(); ++k) {
    const RowPair& line = lines[linear.indices[k]];
    const B256& coefficient = linear.coefficients[k];
    if (coefficient.is_one()) {
      sum.even += line.even;
      sum.odd += line.odd;
    } else {
      even.add_product(coefficient, line.even);
      odd.add_product(coefficient, line.odd);
      has_products = true;
    }
  }
  if (has_products) {
    sum.even += even.reduce();
    sum.odd += odd.reduce();
  }
  return sum;
}

// The source with its rows folded in blocks of |weights|. Not for word bits, which are folded in groups.
RoundSource fold_poly(const PolyVariant& poly, std::span<const B256> weights) {
  const std::size_t k = log2_exact(weights.size());
  if (const auto* eq = poly.as<PolyVariant::EqIndicator>()) {
    const std::span<const B256> point = eq->point;
    const std::span<const B256> rest = point.subspan(k);
    // Binding the first k coordinates only changes the scale, by the factor sum_i w_i *
    // eq(point[0..k), i). For the weights (1 + r, r) and p = point[0] that is (1 + p)(1 + r) + p *
    // r.
    return PolyVariant(PolyVariant::EqIndicator{.scale = dot_product(eq_table(point.first(k), eq->scale), weights),
                                                .point = {rest.begin(), rest.end()}});
  }
  if (const auto* last = poly.as<PolyVariant::LastRowTerm>()) {
    return PolyVariant(PolyVariant::LastRowTerm{.num_vars = last->num_vars - k, .value = last->value * weights.back()});
  }
  Buffer<B256> values(poly.row_count() >> k);
  parallel_for(values.size(), div_ceil(FOLD_CHUNK_WORK, weights.size()), [&](std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row) values[row] = poly.weighted_block_sum(weights, row);
  });
  return OwnedColumn{std::move(values)};
}

}  // namespace

// Before any fold the only weight is one, so `word_fold_` can already read word bits. It is built
// from `fold_weights_`, which therefore has to be declared before it.
RoundSources::RoundSources(std::span<const LoweredSource> sources, std::size_t num_vars)
    : num_vars_(num_vars),
      word_groups_(group_word_bits(sources)),
      fold_weights_{B256::one()},
      word_fold_(fold_weights_) {
  sources_.reserve(sources.size());
  for (const LoweredSource& source : sources) {
    const auto* poly = std::get_if<PolyVariant>(&source);
    ZORVEK_CHECK(poly == nullptr || poly->row_count() == row_count(), "a source does not have the table's height");
    if (poly != nullptr && poly->as<PolyVariant::Column>() != nullptr) ++lazy_columns_;
    std::visit([this](const auto& kind) { sources_.emplace_back(kind); }, source);
  }
}

// Has to come before every `bind`, since an `OwnedColumn` can only be folded with two weights and
// none exists before the first fold.
void RoundSources::fold_skip_variables(std::span<const B256> weights) {
  ZORVEK_CHECK(bound_variables_ == 0 && weights.size() >= 2 && std::has_single_bit(weights.size()), "sc09");
  fold(weights);
}

void RoundSources::bind(const B256& r) { fold(std::array{B256::one() + r, r}); }

void RoundSources::fold(std::span<const B256> weights) {
  ZORVEK_CHECK(weights.size() <= row_count(), "a fold binds more variables than are free");
  const bool is_first_fold = bound_variables_ == 0;
  // From here on `row_count()` is the height after the fold, which the size tests and allocations
  // below rely on.
  bound_variables_ += log2_exact(weights.size());
  // Updated before the sources are rewritten, as a `FoldedColumn` becomes an owned one through the
  // whole product. If m variables were bound before, stored row j * 2^m + i of a block has the new
  // weight j times the old weight i.
  if (lazy_columns_ != 0 || !word_groups_.empty()) fold_weights_ = tensor_product(weights, fold_weights_);

  // Zero makes `fold_source` turn stored columns into owned ones in this very fold, so a first
  // fold of two or more variables leaves no `FoldedColumn` behind.
  if (bound_variables_ >= SMALL_COLUMN_VARS || !is_large(lazy_columns_, row_count())) lazy_columns_ = 0;
  const std::size_t min_sources = div_ceil(FOLD_CHUNK_WORK, row_count() * weights.size());
  parallel_for(sources_.size(), min_sources, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) fold_source(sources_[i], weights);
  });

  if (word_groups_.empty()) return;
  word_fold_ = WordBitFold(fold_weights_);
  // The first fold leaves the bits in place even if it binds more variables than the limit.
  if (is_first_fold || bound_variables_ <= lazy_limit(num_vars_)) return;
  // With 22 variables the limit is first passed at 7 bound ones, with 2^15 rows left. More than 8
  // bit columns then take over 8 MiB and wait for a later fold.
  if (bound_variables_ < SMALL_BIT_VARS && is_large(member_count(word_groups_), row_count())) return;
  parallel_for_each(word_groups_.size(), [this](std::size_t group) { materialize(word_groups_[group]); });
  word_groups_.clear();
}

// Folded word bits and linear sources match no branch that changes them. Calls for different
// sources run in parallel, so this may only read the shared weights and counters.
void RoundSources::fold_source(RoundSource& source, std::span<const B256> weights) const {
  if (auto* owned = std::get_if<OwnedColumn>(&source)) {
    fold_table_in_place(owned->values, weights[1]);  // not the first fold, so the weights are (1 + r, r)
  } else if (const auto* folded = std::get_if<FoldedColumn>(&source)) {
    // Starts again from the stored cells, so it needs the product of all folds and not just
    // `weights`.
    if (lazy_columns_ == 0) source = fold_poly(folded->stored, fold_weights_);
  } else if (const auto* poly = std::get_if<PolyVariant>(&source)) {
    if (poly->as<PolyVariant::WordBit>() != nullptr) {
      source = FoldedWordBit{*poly};
    } else if (lazy_columns_ != 0 && poly->as<PolyVariant::Column>() != nullptr) {
      source = FoldedColumn{*poly};
    } else {
      source = fold_poly(*poly, weights);
    }
  }
}

// Makes owned columns of all bits of one word column, in one pass over the words.
void RoundSources::materialize(const WordGroup& group) {
  std::vector<B256*> columns;
  columns.reserve(group.members.size());
  for (const WordGroup::Member& member : group.members) {
    columns.push_back(sources_[member.source].emplace<OwnedColumn>(Buffer<B256>(row_count())).values.data());
  }
  parallel_for(row_count(), div_ceil(FOLD_CHUNK_WORK, fold_weights_.size()), [&](std::size_t begin, std::size_t end) {
    word_fold_.fold(group, begin, end - begin,
                    [&](std::size_t member, std::size_t row) -> B256& { return columns[member][begin + row]; });
  });
}

SourceSelection RoundSources::select(std::span<const SourceIndex> wanted) const {
  std::vector<std::uint8_t> live(size());
  for (const SourceIndex source : wanted) live.at(source) = 1;
  // Components have lower indices, so one downward pass also reaches those of nested linear
  // sources: if 7 uses 3 and 5, and 5 uses 2, then wanting 7 marks 2, 3, 5 and 7.
  for (std::size_t i = size(); i-- > 0;) {
    if (const auto* linear = std::get_if<LinearSource>(&sources_[i]); linear != nullptr && live[i] != 0) {
      for (const SourceIndex component : linear->indices) live[component] = 1;
    }
  }

  SourceSelection selection;
  for (WordGroup group : word_groups_) {
    std::erase_if(group.members, [&](const WordGroup::Member& member) { return live[member.source] == 0; });
    // Clearing the mark keeps a word bit out of `columns`. After `materialize` there are no groups
    // left, and the same source is listed there instead.
    for (const WordGroup::Member& member : group.members) live[member.source] = 0;
    if (!group.members.empty()) selection.word_groups.push_back(std::move(group));
  }
  for (SourceIndex source = 0; source < size(); ++source) {
    if (live[source] == 0) continue;
    (std::holds_alternative<LinearSource>(sources_[source]) ? selection.linear : selection.columns).push_back(source);
  }
  return selection;
}

// Linear sources come last because they read their components from `out`. Entries of sources
// outside the selection are not written.
void RoundSources::read_pairs(const SourceSelection& selection, std::size_t first_pair, std::size_t pairs,
                              std::span<RowPair> out) const {
  ZORVEK_CHECK(first_pair + pairs <= row_count() / 2 && pairs * size() <= out.size(), "pairs outside the table");
  const std::size_t first_row = 2 * first_pair;
  const std::size_t rows = 2 * pairs;
  const std::size_t width = size();
  for (const WordGroup& group : selection.word_groups) {
    word_fold_.fold(group, first_row, rows, [&](std::size_t member, std::size_t row) -> B256& {
      return PairCells(out, width, group.members[member].source)[row];
    });
  }
  for (const SourceIndex source : selection.columns) {
    const PairCells cells(out, width, source);
    if (const auto* owned = std::get_if<OwnedColumn>(&sources_[source])) {
      for (std::size_t i = 0; i < rows; ++i) cells[i] = owned->values[first_row + i];
    } else if (const auto* folded = std::get_if<FoldedColumn>(&sources_[source])) {
      for (std::size_t i = 0; i < rows; ++i) cells[i] = folded->stored.weighted_block_sum(fold_weights_, first_row + i);
    } else {
      read_poly(std::get<PolyVariant>(sources_[source]), first_row, rows, cells);
    }
  }
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    RowPair* lines = &out[pair * width];
    for (const SourceIndex source : selection.linear) {
      lines[source] = linear_pair(std::get<LinearSource>(sources_[source]), lines);
    }
  }
}

B256 RoundSources::value_at(SourceIndex source, std::size_t row) const {
  ZORVEK_CHECK(row < row_count(), "a row outside the table");
  return std::visit(
      Overloaded{[&](const PolyVariant& poly) { return poly.value_at(row); },
                 [&](const FoldedWordBit& bit) { return bit.stored.weighted_block_sum(fold_weights_, row); },
                 [&](const FoldedColumn& column) { return column.stored.weighted_block_sum(fold_weights_, row); },
                 [&](const OwnedColumn& owned) { return owned.values[row]; },
                 [](const LinearSource&) -> B256 { fail_check("a linear source is only read in blocks"); }},
      sources_[source]);
}

SecretVector<B256> RoundSources::claim_values() const {
  ZORVEK_CHECK(remaining_variables() == 0, "claim values need every variable bound");
  SecretVector<B256> values(size());
  // The ascending order matters: a linear source is computed from entries of `values` below its
  // own, which are set by then.
  for (SourceIndex source = 0; source < size(); ++source) {
    const auto* linear = std::get_if<LinearSource>(&sources_[source]);
    values[source] = linear != nullptr ? linear_value(*linear, values) : value_at(source, 0);
  }
  return values;
}

}  // namespace zorvek
