// Lowering of a table's constraint tree, with roots C_0, C_1, ..., to the sum of product terms
//
//   sum_i alpha^i * C_i(x) * eq(r, x).
//
// Each C_i comes out in canonical form: a sum of monomials c * f_1 ... f_d over the sources, no two with the same
// factors (counted with their multiplicities), none with a zero coefficient. A constant sub-tree is one constant, and a
// node that several parents share is multiplied out once. So the cost follows the size of the tree and the number of
// its distinct monomials, not the number of paths through it.
//
// To keep the monomials few, a shared linear sum becomes one source, and so does the linear part of each operand of a
// product: (a + b)(c + d) is one term, not four.
#pragma once

#include <cstddef>
#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "field/b256.h"
#include "poly/poly_variant.h"
#include "poly/product_terms.h"
#include "program/constraint_ast.h"

namespace zorvek {

// What a lowering may spend. A term costs about 256 bytes from the lowering to the last round: its coefficient, its
// factors and their list (at most 120 bytes), its place in the lowering's index, and its share of the round kernels'
// code and of the skip round's plan. So 2^18 terms held at once, those of the finished constraints included, stay
// within 64 MiB. Each term made, kept or merged, costs a product of field elements and a look-up, so 2^24 of them bound
// the time as well. A table that needs more is refused before it has more.
inline constexpr std::size_t MAX_LOWERED_TERMS = std::size_t{1} << 18;
inline constexpr std::size_t MAX_TERM_PRODUCTS = std::size_t{1} << 24;

// What a lowering spent: the most terms it held at once, and the terms it made.
struct LoweringCost {
  std::size_t peak_terms = 0;
  std::size_t products = 0;
};

// `ast` has passed the table checks, `columns` are the table's virtual columns, and `point` is r, with one coordinate
// for each variable of the table. Fails when a constraint reads the next row of a column that has no next-row image,
// when it would hold or make more terms than the limits above, or on cancellation. `cost`, if not null, receives what
// it spent, also on failure.
Result<LoweredConstraints> lower_table_constraints(const ConstraintAst& ast, std::span<const PolyVariant> columns,
                                                   std::span<const B256> point, const B256& alpha,
                                                   CancelFlag cancel = {}, LoweringCost* cost = nullptr);

}  // namespace zorvek
