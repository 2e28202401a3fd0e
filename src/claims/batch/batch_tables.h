// The tables of the evaluator sumcheck. Units with the same key (cell type, read at the next row or not) have the same
// row weights a_key(y), so their committed columns are summed first: b_key(y) = sum_u w_u committed_u(y). The share of
// a group of polynomials in the batch is then sum_key sum_y a_key(y) b_key(y).
//
// Of the c rounds, a group whose polynomials have n variables waits out the first c - n, binds its table's row
// variables, and then the variables that select a source.
//
// In a tall and narrow group the tables would outweigh the columns, so they are first stored with k variables bound.
// For those k rounds, with y = (i, d) and i < 2^k, the group's polynomial is sum_i e_i(x) G_i(x), where e_i is the
// indicator of i and G_i(j) = sum_key sum_d a_key(i, d) b_key(j, d).
#pragma once

#include <compare>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "base/buffer.h"
#include "base/cancel.h"
#include "base/error.h"
#include "claims/batch/lane_mix.h"
#include "commit/fold_pool.h"
#include "encoding/column_source.h"
#include "field/b256.h"
#include "field/column_type.h"
#include "skip/skip_weights.h"

namespace zorvek {

struct ClaimKey {
  ColumnType type = ColumnType::B128;
  bool next_row = false;

  auto operator<=>(const ClaimKey&) const = default;
};

// Two tables of one length, a power of two, over the variables still to be bound; both are zero past their end.
struct TablePair {
  Buffer<B256> weights;
  Buffer<B256> values;
};

// a_key(y) = mix(eqw(y)), plus next_row_weight mix(eqw(y - 1)) if the key is read at the next row.
struct RowWeights {
  SplitEqWeights eqw{};
  B256 next_row_weight{};
  std::vector<const LaneMix*> mixes{};  // by key
};

// One pooled polynomial.
struct EvalMaster {
  std::size_t polynomial = 0;
  const ColumnSourceSet* sources = nullptr;
  std::map<ClaimKey, std::vector<B256>> selectors;  // by key and source: the weights of the units placed there
  Buffer<B256> partial_rows;                        // see source_reduction.h
};

// Polynomials of one table that have the same size, and so meet the same challenges.
struct MasterGroup {
  std::vector<EvalMaster> masters;
  std::size_t pad_rounds = 0;
  std::size_t row_rounds = 0;
  std::size_t deferred_rounds = 0;  // k: the first row rounds, which run without the tables
  std::size_t fold_vars = 0;        // how many of their variables the first round of the fold opening binds

  std::vector<ClaimKey> keys;
  RowWeights row_weights{};
  // (e_i, G_i) in the deferred rounds, then one pair for each key; once the rows are bound, one for each master.
  std::vector<TablePair> pairs;
  B256 claim{};               // the sum of the pairs' inner products
  B256 weight = B256::one();  // prod_j (1 + r_j) over the pad rounds so far
};

// The groups of one table: its main polynomial, its further trace polynomials, its helper polynomial. They borrow
// from `mixes`.
Result<std::vector<MasterGroup>> batch_tables(const FoldPool& pool, const PoolTable& table,
                                              const SkipPointWeights& point, const UnitWeights& unit_weights,
                                              std::span<const ColumnSourceSet> sources, LaneMixes& mixes,
                                              CancelFlag cancel);

// Sets the group's pairs to (a_key, b_key), with their lowest variables bound to `bound`.
Result<void> fill_tables(MasterGroup& group, std::span<const B256> bound, CancelFlag cancel);

// The sum of the pairs' inner products.
B256 sum_of_pairs(std::span<const TablePair> pairs);

}  // namespace zorvek
