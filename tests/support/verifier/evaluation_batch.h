// The batch that turns the claims of all tables into one value V_p for each committed polynomial, at one point.
//
// A unit weighs eta^level eq(rho, slot). With b_j the tower basis element at which its cell j begins, the sumcheck
// starts at the sum of weight b_j (mix(v_j) + eta^W mix(v'_j)), and ends in the sum of prod (1 + r) U_p V_p, the
// product being over the coordinates that polynomial p lacks. U_p is the multilinear value of
//
//   (slot, row y) -> sum over the slot's units of weight (mix(eqw(y)) + eta^W mix(eqw(y - 1))).
//
// The terms with eta^W are there for units that are read at the next row.
#pragma once

#include <span>

#include "commit/fold_pool.h"
#include "support/verifier/table_equations.h"

namespace zorvek::test::verifier {

struct PolynomialClaims {
  Elements point;
  Elements values;  // one for each entry of the plan: a polynomial of P variables takes the last P coordinates
};

PolynomialClaims check_evaluation_batch(const wire::OpeningProof& opening, const FoldPool& pool,
                                        std::span<const TableClaims> tables, Transcript& transcript,
                                        Equations& equations);

}  // namespace zorvek::test::verifier
