// The values of the wires. They are products of unmasked values, so they are as secret as the pad, and follow from it
// and the statement.
#pragma once

#include <span>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "field/b256.h"
#include "outer/statement.h"

namespace zorvek {

// z = x y.
struct WireTriple {
  B256 x;
  B256 y;
  B256 z;
};

// By wire number.
Result<SecretVector<WireTriple>> wire_values(const OuterStatement& statement, std::span<const B256> pad,
                                             CancelFlag cancel = {});

}  // namespace zorvek
