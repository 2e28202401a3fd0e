// Small random programs that are valid, with witnesses that satisfy them: every proof of one must be accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/statement.h"

namespace zorvek::test {

// The bytes make the choices, one each, until they run out; a generator seeded by them makes the rest. No table has
// more than 2^max_vars rows, and most have far fewer. The univariate skip begins at 2^9 rows and is widest from 2^14.
Statement random_statement(std::span<const std::uint8_t> bytes, std::size_t max_vars);
Statement random_statement(std::uint64_t seed, std::size_t max_vars);

}  // namespace zorvek::test
