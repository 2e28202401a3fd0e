// One table's part of a proof. With s_u the LogUp claims, v and v' the claimed values at the claim point P and at its
// next row, and eqw the row weights of P, the zerocheck leads from the sum of d alpha^(2u+1) s_u to
//
//   eq(P, r) [sum alpha^j C_j(v, v') + sum d alpha^(2u) C_u] + sum alpha^(R+b) eqw(row_b) (v[col_b] + value_b)
//     + alpha^(R+B) (v[mask] + v'[mask]) + sum d alpha^(2u+1) w_u h_u,
//
// for R roots and B boundaries, where d is the next free power of alpha. The mask is there with zero knowledge only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program/expansion_table.h"
#include "program/program_checks.h"
#include "support/verifier/equations.h"
#include "support/verifier/proof_fields.h"
#include "transcript/statement_binding.h"

namespace zorvek::test::verifier {

struct Buses {
  B256 gamma{}, beta{};
  LookupBusPoints lookup_points;
  // The sum of the LogUp claims so far: of each Lookup bus by its id, and of all Permutation buses without one.
  std::map<std::optional<std::string>, Value> balances;
};

struct TableMessages {
  const wire::SumcheckProof* zerocheck;
  const wire::ElementListPair* logup_h;
  const wire::ElementListPair* claims;
};

// What the evaluation batch has to prove of the committed columns.
struct TableClaims {
  Elements eqw;
  std::vector<Value> values;  // by slot; then those at the next row, of the slots that have one
  const ExpansionTable* expansion = nullptr;

  const Value& at(std::size_t slot, bool next_row) const {
    return values.at(next_row ? expansion->total_slots + expansion->slot_next_row.at(slot).index : slot);
  }
};

TableClaims check_table(const TableMessages& messages, const CheckedTable& table, const ExpansionTable& expansion,
                        std::span<const TowerB256> public_inputs, Buses& buses, Transcript& transcript,
                        Equations& equations);

}  // namespace zorvek::test::verifier
