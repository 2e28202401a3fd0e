// GF(2)-linear maps of B256 as linearized polynomials, v -> sum_{j < 256} c_j v^(2^j). Below, e_u is the element whose
// polynomial form has bit u alone.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/secret.h"
#include "field/b256.h"
#include "field/column_type.h"
#include "field/tower.h"

namespace zorvek {

// The lane mix of a narrow type (claims/batch/lane_mix.h) is mix(v) = sum_m T_m Tr(D_m v), where T is the type's
// `packed_eq_table` and D the trace-dual of the tower basis. Spelling out the trace gives
//
//   mix(v) = sum_j (L[j] v)^(2^(256 - j)),   L[j] = sum_m D_m T_m^(2^j).
//
// Returns L, which is zero unless the type's width divides j.
std::vector<B256> lane_mix_polynomial(ColumnType type, std::span<const TowerB256> rmix);

// Entry u is sum_j coefficients[j] e_u^(2^j): the rows of the map, for a `ByteTable`.
std::vector<B256> linearized_map_rows(std::span<const B256> coefficients);

// Sums over pairs (v_i, w_i), added one at a time: entry j of the result is sum_i v_i w_i^(2^j) if `step` divides j,
// else zero. A pair costs no product, and only the weights steer memory accesses.
class FrobeniusSums {
 public:
  FrobeniusSums();

  void add(const B256& value, const B256& weight);
  SecretVector<B256> sums(std::size_t step) &&;

 private:
  SecretVector<B256> buckets_;  // [q][b]: the sum of the values whose weight has the byte b at q
};

}  // namespace zorvek
