// What one table's proof leaves to be shown about the values behind its masks. With v the claimed values, the rows are,
// in this order:
//
//   product rows   for each reachable Mul node, in arena order: x = its left child, y = its right child. The wire's z
//                  then stands for the node, so every node is an affine form.
//   the main row   the zerocheck's last claim equals the table's polynomial (prover/table_prover.h) at v
//   bus rows       x and y of the wires that make the LogUp constraints affine
//   value rows     a pinned column's claim equals its shape at the claim point
//   key rows       a helper evaluation equals the claimed value of its plane
//   packing rows   a word that is committed only as bits equals the sum of those bits
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "claims/logup/bus_challenges.h"
#include "claims/table_proof.h"
#include "outer/linear_form.h"

namespace zorvek {

// The position of the first pad value of each of a table's published lists, in the order in which they are taken.
struct TablePadLayout {
  std::size_t logup_claims = 0;
  std::size_t zerocheck = 0;
  std::size_t helper_evals = 0;
  std::size_t claimed_values = 0;
  std::size_t end = 0;

  static TablePadLayout of(const TableShape& shape, std::size_t start);
};

// A wire's two factors. They may use the z of earlier wires.
struct WireFactors {
  LinearForm x;
  LinearForm y;
};

// One LogUp claim. Those with the same key, over all tables, sum to zero.
struct BalanceRecord {
  std::optional<std::string_view> key;  // the id of a Lookup bus; all Permutation units share the absent key
  LinearForm claim;
};

struct TableStatement {
  const TableProof* proof = nullptr;
  TablePadLayout pad;
  std::size_t first_wire = 0;  // the wires of the Mul nodes come first, then `bus_wires`

  B256 root_scale{};    // eq(r_zerocheck, claim point)
  LinearForm main_row;  // without root_scale sum_j alpha^j root_j, which is read off the tree
  std::vector<WireFactors> bus_wires;
  std::vector<LinearForm> claim_rows;  // the value rows, the key rows and the packing rows
  std::vector<BalanceRecord> balance_records;

  std::size_t product_wires() const { return proof->shape.mul_nodes; }
  std::size_t wire_count() const { return product_wires() + bus_wires.size(); }
  std::size_t row_count() const { return 2 * wire_count() + 1 + claim_rows.size(); }

  // Which of the claimed values a cell of the tree reads.
  std::size_t claim_index(const CellNode& cell) const;
};

// The table's pad values start at `first_pad`. The result borrows `proof`.
Result<TableStatement> build_table_statement(const TableProof& proof, const BusChallenges& challenges,
                                             std::size_t first_pad, std::size_t first_wire, CancelFlag cancel = {});

// Adds the table's rows, row i times scales[i], in one pass over the tree from the roots down.
Result<void> lower_table_claims(const TableStatement& table, std::span<const B256> scales, LinearizedStatement& sum,
                                CancelFlag cancel = {});

}  // namespace zorvek
