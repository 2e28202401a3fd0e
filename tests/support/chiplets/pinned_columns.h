// A host fills the pinned columns of a witness like any other.
#pragma once

#include <cstddef>
#include <vector>

#include "program/program.h"
#include "support/table_witness.h"

namespace zorvek::test {

// The value of a shape on each row.
std::vector<TowerB256> shape_values(const FixedShape& shape, std::size_t num_rows);

// Writes every pinned column of the table, be it a whole column or one bit of a word.
void fill_pinned_columns(const TableDef& table, TableWitness& witness);

// Zero but for the pinned columns.
TableWitness pinned_witness(const TableDef& table, std::size_t num_rows);

// Sets the count of every Cadence pin: a chiplet that is declared for one block then holds `count` of them.
void set_cadence_counts(TableDef& table, std::size_t count);

}  // namespace zorvek::test
