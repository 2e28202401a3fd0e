#include "outer/table_statement.h"

#include <array>
#include <utility>
#include <variant>

#include "base/bits.h"
#include "base/check.h"
#include "base/overloaded.h"
#include "claims/logup/bus_keys.h"
#include "outer/point/public_columns.h"
#include "outer/round_weights.h"
#include "program/logup_units.h"

namespace zorvek {
namespace {

Result<void> check_counts(const TableProof& proof) {
  const TableShape& shape = proof.shape;
  if (proof.claimed_values.size() != proof.expansion->total_slots + shape.claimed_count) {
    return protocol_error("outer", "eval claim count does not match the table shape");
  }
  if (proof.logup_claims.size() != shape.unit_count ||
      proof.helper_evals.size() != shape.unit_count * shape.unit_factor) {
    return protocol_error("outer", "LogUp claim count does not match the table shape");
  }
  return {};
}

// An endpoint's fraction N / D at the claim point.
struct Fraction {
  LinearForm numerator;
  LinearForm denominator;
};

// Walks the terms of the table's polynomial in the order of their powers of alpha. The program has been checked, so
// every column, row and public input that it names exists.
class StatementBuilder {
 public:
  StatementBuilder(TableStatement& statement, const BusChallenges& challenges, CancelFlag cancel)
      : statement_(statement),
        proof_(*statement.proof),
        table_(*proof_.definition),
        expansion_(*proof_.expansion),
        challenges_(challenges),
        cancel_(cancel),
        eqw_(proof_.claim_point),
        power_(pow(proof_.alpha, table_.constraint_ast.roots.size())) {}

  Result<void> build() {
    statement_.root_scale = ZORVEK_TRY(eq_skip_point_weights(proof_.claim_point, proof_.zerocheck_point));
    ZORVEK_TRY(add_boundary_terms());
    if (proof_.shape.mask_count != 0) {
      const std::size_t mask = proof_.shape.num_columns;
      statement_.main_row.add_scaled(next_power(), claim(mask) + next_row_claim(mask));
    }
    for (const LogupUnit& unit : table_units(table_.permutation_checks, proof_.shape.m)) ZORVEK_TRY(add_unit(unit));
    ZORVEK_TRY(add_last_claim());

    add_value_rows();
    add_key_rows();
    return add_packing_rows();
  }

 private:
  B256 next_power() { return std::exchange(power_, power_ * proof_.alpha); }

  LinearForm claim(std::size_t index) const {
    return LinearForm::unmasked(proof_.claimed_values.at(index), statement_.pad.claimed_values + index);
  }
  LinearForm next_row_claim(std::size_t slot) const { return claim(statement_.claim_index({slot, true})); }
  LinearForm helper_eval(std::size_t plane) const {
    return LinearForm::unmasked(proof_.helper_evals[plane], statement_.pad.helper_evals + plane);
  }

  // x y, through a new wire.
  LinearForm product(LinearForm x, LinearForm y) {
    const std::size_t wire = statement_.first_wire + statement_.wire_count();
    statement_.bus_wires.push_back({std::move(x), std::move(y)});
    return LinearForm::of_cell(CellKind::Z, wire);
  }

  Result<void> add_boundary_terms() {
    for (const BoundaryConstraint& boundary : table_.boundary_constraints) {
      LinearForm difference = claim(boundary.col_idx);
      difference.constant += from_tower(ZORVEK_TRY(boundary_value(boundary.target, proof_.public_inputs)));
      statement_.main_row.add_scaled(next_power() * eqw_.value(boundary.row_idx), difference);
    }
    return {};
  }

  Result<Fraction> evaluate_bus_spec(std::size_t index) const {
    const PermutationCheck& endpoint = table_.permutation_checks[index];
    const BusKeyTerms key = bus_key_terms(endpoint, challenges_);
    Fraction fraction{.numerator = {.constant = B256::one()}, .denominator = {.constant = key.constant}};
    for (const ColumnKeyTerm& term : key.columns) fraction.denominator.add_scaled(term.coefficient, claim(term.column));
    for (const ClockKeyTerm& term : key.clocks) {
      const B256 clock = ZORVEK_TRY(clock_value(*term.source, index, proof_.rank_clocks, eqw_));
      fraction.denominator.constant += term.coefficient * clock;
    }
    if (endpoint.spec.selector) fraction.numerator = claim(*endpoint.spec.selector);
    if (endpoint.spec.recv_selector) fraction.numerator += claim(*endpoint.spec.recv_selector);
    return fraction;
  }

  // h D1 + N1, or for a pair (h D1 + N1) D2 + N2 D1.
  Result<LinearForm> unit_constraint(const LogupUnit& unit, const LinearForm& h) {
    const Fraction first = ZORVEK_TRY(evaluate_bus_spec(unit.first));
    LinearForm constraint = product(h, first.denominator) + first.numerator;
    if (!unit.second) return constraint;

    const Fraction second = ZORVEK_TRY(evaluate_bus_spec(*unit.second));
    constraint = product(std::move(constraint), second.denominator);
    constraint += second.numerator.terms.empty() ? first.denominator : product(second.numerator, first.denominator);
    return constraint;
  }

  Result<void> add_unit(const LogupUnit& unit) {
    const std::size_t u = statement_.balance_records.size();
    LinearForm h;
    for (std::size_t i = 0; i < LOGUP_UNIT_FACTOR; ++i)
      h.add_scaled(PLANE_BASIS[i], helper_eval(LOGUP_UNIT_FACTOR * u + i));
    const LinearForm constraint = ZORVEK_TRY(unit_constraint(unit, h));
    statement_.main_row.add_scaled(statement_.root_scale * next_power(), constraint);

    const std::size_t position = statement_.pad.logup_claims + u;
    BalanceRecord record{.key = std::nullopt, .claim = LinearForm::unmasked(proof_.logup_claims[u], position)};
    B256 row_weight = B256::one();
    if (unit.lookup) {
      const std::string_view bus_id = table_.permutation_checks[unit.first].bus_id;
      record.key = bus_id;
      row_weight = ZORVEK_TRY(lookup_weight_value(challenges_, bus_id, proof_.claim_point));
    }
    const B256 claim_weight = next_power();
    statement_.main_row.add_scaled(claim_weight * row_weight, h);
    first_claim_mask_.push_back({{CellKind::Pad, position}, claim_weight});
    statement_.balance_records.push_back(std::move(record));
    return {};
  }

  // The other side of the main row: the zerocheck's last claim, unmasked.
  Result<void> add_last_claim() {
    const auto rounds = ZORVEK_TRY(zerocheck_round_blocks(SkipPlan::choose(proof_.shape), proof_.zerocheck.point,
                                                          proof_.shape.m, statement_.pad.zerocheck));
    statement_.main_row += {from_tower(proof_.zerocheck.final_value), chain_round_weights(first_claim_mask_, rounds)};
    return {};
  }

  void add_value_rows() {
    for (const FixedColumn& fixed : table_.fixed_columns) {
      statement_.claim_rows.push_back(claim(fixed.col_idx) + LinearForm{fixed_shape_value(fixed.shape, eqw_)});
    }
  }

  void add_key_rows() {
    const std::size_t first_slot = expansion_.total_slots - expansion_.helper_mask_count - expansion_.helper_count;
    for (std::size_t plane = 0; plane < expansion_.helper_count; ++plane) {
      statement_.claim_rows.push_back(helper_eval(plane) + claim(first_slot + plane));
    }
  }

  Result<void> add_packing_rows() {
    const std::vector<ClaimedTriple> links = resolve_index_triples(expansion_);
    for (std::size_t i = 0; i < links.size(); ++i) {
      ZORVEK_TRY(cancel_.poll_at(i));
      add_packing_row(links[i], false);
      if (expansion_.slot_next_row[links[i].word_slot].flag) add_packing_row(links[i], true);
    }
    return {};
  }

  void add_packing_row(const ClaimedTriple& link, bool next_row) {
    LinearForm row = claim(statement_.claim_index({link.word_slot, next_row}));
    for (std::size_t bit = 0; bit < link.bit_width; ++bit) {
      row.add_scaled(tower_basis_element<B256>(bit),
                     claim(statement_.claim_index({link.first_bit_slot + bit, next_row})));
    }
    statement_.claim_rows.push_back(std::move(row));
  }

  TableStatement& statement_;
  const TableProof& proof_;
  const TableDef& table_;
  const ExpansionTable& expansion_;
  const BusChallenges& challenges_;
  CancelFlag cancel_;
  SplitEqTable eqw_;
  B256 power_;                              // of alpha, for the next term
  std::vector<CellTerm> first_claim_mask_;  // the pad cells in the sum at which the zerocheck starts
};

// A node's weight is the coefficient with which its value enters the sum. It is complete once all later nodes have
// handed theirs down. A Mul node keeps its own on z, and hands down the scales of its two rows.
Result<void> lower_tree(const TableStatement& table, std::span<const B256> scales, LinearizedStatement& sum,
                        CancelFlag cancel) {
  const TableProof& proof = *table.proof;
  const ConstraintAst& ast = proof.definition->constraint_ast;
  std::vector<B256> weights(ast.nodes.size(), B256::zero());
  std::size_t wire = table.product_wires();

  const B256Multiplier alpha(proof.alpha);
  B256 root_weight = scales[2 * wire] * table.root_scale;
  for (const NodeId root : ast.roots) weights[root] += std::exchange(root_weight, alpha * root_weight);

  const std::vector<std::uint8_t> live = mark_reachable_ast_nodes(ast);
  for (std::size_t id = ast.nodes.size(); id-- > 0;) {
    ZORVEK_TRY(cancel.poll_at(id));
    if (live[id] == 0) continue;
    const B256 weight = weights[id];
    const Overloaded hand_down{
        [&](const CellNode& cell) {
          const std::size_t index = table.claim_index(cell);
          sum.add_constant(weight * proof.claimed_values.at(index));
          sum.add_to_cell({CellKind::Pad, table.pad.claimed_values + index}, weight);
        },
        [&](const ConstNode& constant) { sum.add_constant(mul_with_shortcuts(constant.value, weight)); },
        [&](const AddNode& add) {
          weights[add.left] += weight;
          weights[add.right] += weight;
        },
        [&](const ScaleNode& scale) { weights[scale.child] += mul_with_shortcuts(scale.scalar, weight); },
        [&](const SumNode& terms) {
          for (const NodeId child : terms.children) weights[child] += weight;
        },
        [&](const MulNode& mul) {
          ZORVEK_CHECK(wire > 0, "table shape undercounts the AST's Mul nodes");
          --wire;
          sum.add_to_cell({CellKind::X, table.first_wire + wire}, scales[2 * wire]);
          sum.add_to_cell({CellKind::Y, table.first_wire + wire}, scales[2 * wire + 1]);
          sum.add_to_cell({CellKind::Z, table.first_wire + wire}, weight);
          weights[mul.left] += scales[2 * wire];
          weights[mul.right] += scales[2 * wire + 1];
        }};
    std::visit(hand_down, ast.nodes[id]);
  }
  ZORVEK_CHECK(wire == 0, "table shape overcounts the AST's Mul nodes");
  return {};
}

}  // namespace

TablePadLayout TablePadLayout::of(const TableShape& shape, std::size_t start) {
  const SkipPlan plan = SkipPlan::choose(shape);
  TablePadLayout layout{.logup_claims = start, .zerocheck = start + shape.unit_count};
  layout.helper_evals = layout.zerocheck + plan.published_values(shape.num_vars, shape.m);
  layout.claimed_values = layout.helper_evals + shape.unit_count * shape.unit_factor;
  layout.end = start + masked_scalar_count(shape);
  return layout;
}

std::size_t TableStatement::claim_index(const CellNode& cell) const {
  if (!cell.next_row) return cell.col_index;
  const SlotNextRow& slot = proof->expansion->slot_next_row.at(cell.col_index);
  ZORVEK_CHECK(slot.flag, "claim read at the next row ships no next-row claim");
  return proof->expansion->total_slots + slot.index;
}

Result<TableStatement> build_table_statement(const TableProof& proof, const BusChallenges& challenges,
                                             std::size_t first_pad, std::size_t first_wire, CancelFlag cancel) {
  ZORVEK_TRY(check_counts(proof));
  TableStatement statement;
  statement.proof = &proof;
  statement.pad = TablePadLayout::of(proof.shape, first_pad);
  statement.first_wire = first_wire;
  ZORVEK_TRY(StatementBuilder(statement, challenges, cancel).build());
  return statement;
}

Result<void> lower_table_claims(const TableStatement& table, std::span<const B256> scales, LinearizedStatement& sum,
                                CancelFlag cancel) {
  ZORVEK_CHECK(scales.size() == table.row_count(), "a table takes one scale for each of its rows");
  ZORVEK_TRY(lower_tree(table, scales, sum, cancel));

  std::size_t row = 2 * table.product_wires();
  sum.accumulate(scales[row++], table.main_row);
  std::size_t wire = table.first_wire + table.product_wires();
  for (const WireFactors& factors : table.bus_wires) {
    sum.accumulate(scales[row++], LinearForm::of_cell(CellKind::X, wire) + factors.x);
    sum.accumulate(scales[row++], LinearForm::of_cell(CellKind::Y, wire) + factors.y);
    ++wire;
  }
  for (std::size_t i = 0; i < table.claim_rows.size(); ++i) {
    ZORVEK_TRY(cancel.poll_at(i));
    sum.accumulate(scales[row++], table.claim_rows[i]);
  }
  return {};
}

}  // namespace zorvek
