// LogUp. On every row, an endpoint of a bus contributes the fraction N / D, where N is its selector (or 1) plus its
// receive selector, and D = gamma + key (logup/bus_keys.h). The helper column h_u of unit u holds the sum of the
// fractions of the unit's one or two endpoints, and is committed as two B128 planes: h = plane 0 + X plane 1.
//
// The unit's claim is s_u = sum_x w(x) h_u(x), with w = 1 on a Permutation bus and w = eq(r_bus, x) on a Lookup bus.
// A bus balances when its claims sum to zero. The table's zerocheck shows that h_u and s_u are what they should be.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "claims/logup/bus_challenges.h"
#include "commit/fold_pool.h"
#include "encoding/column_source.h"
#include "field/b128.h"
#include "field/b256.h"
#include "poly/poly_variant.h"
#include "poly/product_terms.h"
#include "program/bus.h"
#include "program/ordered_bus.h"
#include "transcript/merkle/merkle_tree.h"
#include "transcript/transcript.h"

namespace zorvek {

// What LogUp reads of a table. Everything is borrowed.
struct BusTable {
  std::span<const PermutationCheck> endpoints;
  std::span<const PolyVariant> columns;                   // the virtual columns, with the fixed shapes written in
  std::span<const std::optional<RankClock>> rank_clocks;  // by endpoint
  std::size_t num_vars = 0;
  std::size_t m = 0;  // the table's degree bound, which decides how endpoints pair up
};

// Both lists are empty for a table without endpoints.
struct LogupTableData {
  Buffer<B128> planes;        // plane 0 and plane 1 of unit 0, then those of unit 1, ...
  SecretVector<B256> claims;  // s_u, unmasked
};

Result<LogupTableData> logup_helper_columns(const BusTable& table, const BusChallenges& challenges, CancelFlag cancel);

// May be moved, but a copy's sources would still point into the original.
struct LogupCommitment {
  std::vector<LogupTableData> tables;
  std::vector<ColumnSourceSet> sources;  // of the polynomials that follow the trace pieces; they borrow the planes
  std::optional<MerkleTree> tree;        // none when there are neither helper columns nor masks
};

// Computes the helper columns of all tables, commits to them together with the masks of zero knowledge, and absorbs
// "logup_h_root" if there is a tree. `tables` and `table_seeds` are in table order.
Result<LogupCommitment> commit_logup_h_columns(std::span<const BusTable> tables, const FoldPool& pool,
                                               std::span<const Seed> table_seeds, const BusChallenges& challenges,
                                               bool zero_knowledge, const Seed& root_seed, Transcript& transcript,
                                               CancelFlag cancel);

// The sources that `prove_logup` adds borrow from this record: keep it until the zerocheck has ended.
struct LogupTerms {
  std::vector<SourceIndex> plane_sources;  // two for each unit; their values at the claim point are the h evaluations
  std::vector<Buffer<B128>> clock_columns;
  std::map<std::string_view, Buffer<B256>> lookup_weights;
};

// Adds, for each unit u,  d alpha^(2u) eq(r, x) C_u(x) + d alpha^(2u+1) w(x) h_u(x)  to the table's polynomial, where
// C_u = h D1 + N1, or (h D1 + N1) D2 + N2 D1 for a pair. Adds nothing for a table without endpoints.
Result<LogupTerms> prove_logup(LoweredConstraints& constraints, const BusTable& table, const LogupTableData& data,
                               const BusChallenges& challenges, const B256& d, const B256& alpha);

// sum_u d alpha^(2u+1) claims[u]: what those terms add to the zerocheck's sum.
B256 logup_claimed_sum(std::span<const B256> claims, const B256& d, const B256& alpha);

// "logup_claim_count", then each value under "logup_claim_sum". The caller masks the values.
void absorb_logup_claims(Transcript& transcript, std::span<const B256> claims);

// "logup_h_count", then each value under "logup_h_eval". The caller masks the values.
void absorb_logup_h_evals(Transcript& transcript, std::span<const B256> evals);

}  // namespace zorvek
