// Lowering of a table's constraint tree, with roots C_0, C_1, ..., to the sum of product terms
//
//   sum_i alpha^i * C_i(x) * eq(r, x).
//
// Products are multiplied out. To keep that small, a shared linear sum becomes one source, and so does the linear part
// of each operand of a product: (a + b)(c + d) is one term, not four.
#pragma once

#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "field/b256.h"
#include "poly/poly_variant.h"
#include "poly/product_terms.h"
#include "program/constraint_ast.h"

namespace zorvek {

// `ast` has passed the table checks, `columns` are the table's virtual columns, and `point` is r, with one coordinate
// for each variable of the table. Fails when a constraint reads the next row of a column that has no next-row image,
// or on cancellation.
Result<LoweredConstraints> lower_table_constraints(const ConstraintAst& ast, std::span<const PolyVariant> columns,
                                                   std::span<const B256> point, const B256& alpha,
                                                   CancelFlag cancel = {});

}  // namespace zorvek
