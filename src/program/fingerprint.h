// Fingerprints, by which a table is recognised as a built-in chiplet. A node's digest is BLAKE3 of its tag, its
// operands and its children's digests, so it depends on the shape of the tree below it and not on the order of the
// arena.
#pragma once

#include <cstddef>
#include <optional>

#include "base/bits.h"
#include "program/program.h"

namespace zorvek {

// Covers the virtual column types, the constraints in order, and each endpoint's sources, selector and kind. It covers
// neither height, expander, fixed columns, boundaries, bus ids nor names. The arena must have passed check_arena.
Digest chiplet_fingerprint(const TableDef& table);

// Counts that the fingerprint covers and that cost nothing to read. Tables of different shapes have different
// fingerprints, so a table is hashed only if its shape is that of a chiplet that it might be.
struct FingerprintShape {
  std::size_t virtual_width = 0;
  std::size_t root_count = 0;
  std::size_t endpoint_count = 0;

  bool operator==(const FingerprintShape&) const = default;
};

FingerprintShape fingerprint_shape(const TableDef& table);

// The digest of the roots [first_root, first_root + root_count), with columns counted from column_base. None when the
// range leaves the roots or reads a column below the base. It costs what those roots reach, not the whole arena.
std::optional<Digest> root_range_digest(const ConstraintAst& ast, std::size_t first_root, std::size_t root_count,
                                        std::size_t column_base);

// Whether the roots of `table` from first_root on have the shape of all the roots of `chiplet`, with the table's
// columns counted from column_base: the test that equal root_range_digest values make, without hashing. A range that
// differs is found out at its first difference, which is why it is asked first.
bool same_roots(const ConstraintAst& table, std::size_t first_root, std::size_t column_base,
                const ConstraintAst& chiplet);

}  // namespace zorvek
