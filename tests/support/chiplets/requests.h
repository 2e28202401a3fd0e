// Main tables that use a chiplet: by requests on its bus, or by holding it inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "program/circuit_builder.h"
#include "support/statement.h"

namespace zorvek::test {

// A circuit as the main table of a statement, with its groups as the chiplets. The main witness is zero but for its
// pinned columns; the chiplets' witnesses and the public inputs are the caller's to add.
Statement statement_of(CircuitDeclaration main);

// Declares the endpoint that asks for what `offer` gives, on the rows [0, count): its keys read `value_columns` in
// order, and its rank is on the other side. Adds the pinned selector column, and returns it.
std::size_t add_requests(CircuitBuilder& circuit, const PermutationCheck& offer,
                         std::span<const std::size_t> value_columns, std::size_t count);

// The values of one request, in tower coordinates and in the order of the chiplet's keys.
using Request = std::vector<std::uint64_t>;

// A main table that makes one request a row of the chiplet's first endpoint. Column k holds value k of each request,
// and the selector follows. The table has at least two rows.
Statement request_statement(ChipletDef chiplet, TableWitness chiplet_witness, std::span<const Request> requests);

// The chiplet inlined in a main table, behind columns and a constraint of the table's own, so that no offset is zero.
// That constraint has the given degree, which moves the height at which the table's zerocheck starts with a skip.
Statement inline_statement(ChipletDef chiplet, const TableWitness& chiplet_witness, std::size_t degree = 2);

}  // namespace zorvek::test
