/*
 * Replays one table's transcript, then turns what the prover claimed into equations that must
 * hold. check_table first runs follow, which absorbs the messages, draws the challenges and walks
 * the zerocheck down to one final claim, and then check, which rebuilds that claim from the column
 * values. follow leaves its results in the members that check reads, so the two cannot be swapped
 * or run alone. Equations and Buses are shared between tables: each call adds rows and products to
 * the one and LogUp sums to the other.
 */
#include "support/verifier/table_equations.h"

#include <algorithm>
#include <utility>

#include "base/overloaded.h"
#include "support/verifier/public_columns.h"
#include "support/verifier/sumcheck_chain.h"

namespace zorvek::test::verifier {
namespace {

// The skip domain of m 2^k points lies in B8 where the table allows it and it fits, else in B16.
SumcheckShape zerocheck_shape(const CheckedTable& table) {
  const std::size_t n = table.num_vars, m = table.profile.m;
  // Small tables skip nothing: with m = 3 that means n below 9, with m = 5 n below 12.
  if (n < (m > 4 ? 12 : 9)) return {n, m, 0};
  const std::size_t narrow = std::min<std::size_t>(n / 2, 6);
  // The domain has m 2^narrow points and B8 has 2^8 elements. For n = 12 and m = 3, narrow is 6
  // and 6 + 2 = 8 fits. For n = 14 and m = 5, 6 + 3 = 9 does not, so the wider domain is taken and
  // min(7, 7) = 7 variables are skipped.
  const bool fits_b8 = !table.profile.needs_wide_lanes && narrow + ceil_log2(m) <= 8;
  return {n, m, fits_b8 ? narrow : std::min<std::size_t>(n / 2, 7)};
}

// One endpoint's LogUp term. The two parts stay separate because unit_constraint multiplies the
// denominators out and never divides.
struct Fraction {
  Value numerator, denominator;
};

// Serves for a single table: check is callable on an rvalue alone, since it moves claims_ out. The
// table, buses and equations are held by reference and must outlive the object.
class TableCheck {
 public:
  // units_ is built from def_, so def_ has to stay declared before it. claims_ keeps a pointer to
  // the expansion, which therefore must also outlive the TableClaims that check returns.
  TableCheck(const CheckedTable& table, const ExpansionTable& expansion, Buses& buses, Equations& equations)
      : table_(table),
        def_(*table.def),
        units_(table_units(def_.permutation_checks, table.profile.m)),
        buses_(buses),
        equations_(equations),
        claims_{.expansion = &expansion} {}

  // Each absorb and draw has to come in the prover's order, or all later challenges differ and an
  // honest proof is refused.
  void follow(const TableMessages& messages, Transcript& transcript) {
    const wire::ElementListPair& logup_h = present(messages.logup_h, "logup_h");
    const wire::ElementListPair& claims = present(messages.claims, "claims");
    // Absorbs the count before the values. The transcript takes the values as they were sent,
    // while the caller goes on with the result of unmask.
    const auto absorb_each = [&](std::string_view count_label, std::string_view label, const Elements& values) {
      transcript.absorb_u64(count_label, values.size());
      for (const B256& value : values) transcript.absorb_element(label, value);
      return equations_.unmask(values);
    };

    const std::vector<Value> sums = absorb_each("logup_claim_count", "logup_claim_sum",
                                                elements_of(logup_h.second(), units_.size(), "logup_claim_sum"));
    // Drawn after the LogUp sums are absorbed, so the sums are fixed before the power of alpha
    // that weighs them is known.
    alpha_ = transcript.challenge_element("alpha");
    zerocheck_point_ = transcript.challenge_elements("r_zerocheck", table_.num_vars);
    Value start;
    for (std::size_t u = 0; u < units_.size(); ++u) {
      // unit_power(u) * alpha_ is the odd power d alpha^(2u+1). The even one is left for the
      // unit's own constraint in check.
      start += unit_power(u) * alpha_ * sums[u];
      // A Lookup unit adds to the balance of its bus id, and a Permutation unit to the one balance
      // under nullopt. The balances run on across tables, so a single table need not balance.
      buses_.balances[units_[u].lookup ? std::optional(bus_id(u)) : std::nullopt] += sums[u];
    }

    const SumcheckShape shape = zerocheck_shape(table_);
    const SumcheckEnd end = follow_sumcheck(messages.zerocheck, shape, start, transcript, equations_);
    // The point in the message carries nothing new. It has to equal the challenges just derived,
    // which are the ones used from here on.
    require(elements_of(claims.first(), end.challenges.size(), "claim point") == end.challenges,
            "the claim point is not the zerocheck's");
    final_claim_ = end.claim;
    claims_.eqw = row_weights(shape, end.challenges);

    // Two planes per unit, absorbed after the zerocheck has fixed the point at which they are
    // claimed.
    planes_ =
        absorb_each("logup_h_count", "logup_h_eval", elements_of(logup_h.first(), 2 * units_.size(), "logup_h_eval"));
    const ExpansionTable& expansion = *claims_.expansion;
    // The slots' own values come first and those at the next row after them, the layout that
    // TableClaims::at relies on.
    const Elements claimed =
        elements_of(claims.second(), expansion.total_slots + expansion.next_row_slots, "claimed_val");
    transcript.absorb_elements("claimed_val", claimed);
    claims_.values = equations_.unmask(claimed);
  }

  // The order of these equations, and of the products in them, numbers the outer layer's rows and wires.
  TableClaims check(std::span<const TowerB256> public_inputs) && {
    Value constraints = tree_terms();
    // Reserved between the products of tree_terms and those of unit_constraint, although its
    // content is known only after the loop. Moving it would renumber the rows.
    const std::size_t main_row = equations_.reserve_row();
    Value sums = boundary_terms(public_inputs);
    for (std::size_t u = 0; u < units_.size(); ++u) {
      const Value h = planes_[2 * u] + PLANE_BASIS[1] * planes_[2 * u + 1];
      constraints += unit_power(u) * unit_constraint(units_[u], h);
      sums += unit_power(u) * alpha_ * unit_row_weight(u) * h;
    }
    // Reading the row weights of P as a multilinear polynomial and evaluating it at r gives eq(P,
    // r).
    const B256 eq = multilinear_value(claims_.eqw, zerocheck_point_);
    // Addition in a binary field is also subtraction, so the sum is zero exactly when the final
    // claim equals the rest.
    equations_.require_zero(main_row, final_claim_ + eq * constraints + sums, "the constraints do not give final_val");

    for (const auto& [shape, column] : def_.fixed_columns) {
      equations_.require_zero(cell(column) + fixed_column_value(shape, claims_.eqw),
                              "a fixed column differs from its shape");
    }
    // The helper planes are the last slots before the helper masks. With 20 slots, 2 masks and 4
    // planes they start at 20 - 2 - 4 = 14 and end at 17.
    const std::size_t first_plane =
        claims_.expansion->total_slots - claims_.expansion->helper_mask_count - planes_.size();
    for (std::size_t i = 0; i < planes_.size(); ++i) {
      equations_.require_zero(planes_[i] + cell(first_plane + i), "a helper evaluation differs from its claim");
    }
    for (const UnitLink& link : claims_.expansion->links) check_link(link);
    return std::move(claims_);
  }

 private:
  const Value& cell(std::size_t slot, bool next_row = false) const { return claims_.at(slot, next_row); }
  const std::string& bus_id(std::size_t unit) const { return def_.permutation_checks[units_[unit].first].bus_id; }

  // d alpha^(2u).
  B256 unit_power(std::size_t u) const {
    // Roots, boundaries and the mask use up the lower powers. With 5 roots, 3 boundaries and a
    // mask, unit 0 gets alpha^9 and alpha^10, and unit 1 gets alpha^11 and alpha^12.
    const std::size_t masks = equations_.zero_knowledge() ? 1 : 0;
    return pow(alpha_, def_.constraint_ast.roots.size() + def_.boundary_constraints.size() + masks + 2 * u);
  }

  Value tree_terms() {
    const ConstraintAst& ast = def_.constraint_ast;
    // Nodes that no root needs are left out, because evaluating a MulNode would add a product and
    // shift the wires after it.
    const std::vector<std::uint8_t> reachable = mark_reachable_ast_nodes(ast);
    std::vector<Value> values(ast.nodes.size());
    const Overloaded value_of_node{
        [&](const CellNode& node) { return cell(node.col_index, node.next_row); },
        [&](const ConstNode& node) { return Value{from_tower(node.value)}; },
        [&](const AddNode& node) { return values[node.left] + values[node.right]; },
        [&](const MulNode& node) { return equations_.product(values[node.left], values[node.right]); },
        [&](const ScaleNode& node) { return from_tower(node.scalar) * values[node.child]; },
        [&](const SumNode& node) {
          Value sum;
          for (const NodeId child : node.children) sum += values[child];
          return sum;
        }};
    // Goes up by index, so children must stand before their parents: a child further on would
    // still be a default Value when it is read.
    for (std::size_t i = 0; i < ast.nodes.size(); ++i) {
      if (reachable[i] != 0) values[i] = std::visit(value_of_node, ast.nodes[i]);
    }
    Value sum;
    B256 power = B256::one();
    // exchange hands out the old power, so root j is weighed by alpha^j, starting from one.
    for (const NodeId root : ast.roots) sum += std::exchange(power, power * alpha_) * values[root];
    return sum;
  }

  // The boundaries and the mask.
  Value boundary_terms(std::span<const TowerB256> public_inputs) const {
    const Overloaded value_of_target{[](const ConstantTarget& target) { return target.constant_value; },
                                     [&](const PublicInputTarget& target) {
                                       require(target.public_input_idx < public_inputs.size(), "no such public input");
                                       return public_inputs[target.public_input_idx];
                                     }};
    Value sum;
    // Continues where the roots stopped: boundary b gets alpha^(R+b), and after the loop power is
    // the mask's.
    B256 power = pow(alpha_, def_.constraint_ast.roots.size());
    for (const auto& [target, column, row] : def_.boundary_constraints) {
      // Guards the index into eqw below, and keeps a boundary off the slots behind the table's own
      // columns, where the mask lies.
      require(column < def_.num_columns && row < claims_.eqw.size(), "a boundary lies outside the table");
      sum += power * claims_.eqw[row] * (cell(column) + from_tower(std::visit(value_of_target, target)));
      power *= alpha_;
    }
    if (equations_.zero_knowledge()) sum += power * (cell(def_.num_columns) + cell(def_.num_columns, true));
    return sum;
  }

  // N = (selector or 1) + (receive selector or 0), and D = gamma + the key's elements in powers of beta.
  Fraction fraction(std::size_t endpoint) const {
    const auto& [id, spec] = def_.permutation_checks[endpoint];
    // Without a selector the endpoint counts on each row, hence the constant one.
    Fraction result{spec.selector ? cell(*spec.selector) : Value{B256::one()}, {buses_.gamma}};
    if (spec.recv_selector) result.numerator += cell(*spec.recv_selector);

    // The power runs on through all sources, so element k of the whole key gets beta^k and the
    // order of the sources matters.
    B256 power = B256::one();
    const auto append = [&](const Value& element) {
      result.denominator += std::exchange(power, power * buses_.beta) * element;
    };
    // Capped at the 64 bits of an index: 4 bytes give 32 bits, 9 bytes still 64. For a byte index
    // the same product is the first bit, so byte 2 starts at bit 16.
    const auto bits_of = [](std::uint64_t bytes) { return 8 * std::min<std::size_t>(bytes, 8); };
    for (const Source& source : spec.sources) {
      std::visit(Overloaded{[&](const ConstantKey& key) { append({from_tower(key.value())}); },
                            [&](const RowIndexLeBytesKey& key) {
                              append({row_index_value(0, bits_of(key.byte_count), claims_.eqw)});
                            },
                            [&](const RowIndexByteKey& key) {
                              append({row_index_value(bits_of(key.byte_index), 8, claims_.eqw)});
                            },
                            [&](const EmitRankKey&) {
                              append({rank_label_value(table_.rank_clocks[endpoint].value(), claims_.eqw)});
                            },
                            [&](const auto&) {
                              for (const std::size_t column : source.columns()) append(cell(column));
                            }},
                 source.key);
    }
    // All Permutation buses share one balance, so the hash of the id joins the key to keep their
    // entries apart. Lookup buses have balances of their own and need no tag.
    if (spec.kind == BusKind::Permutation) append({from_tower(std::bit_cast<TowerB256>(bus_tag_hash(id)))});
    return result;
  }

  // C_u = h D1 + N1, and for a pair (h D1 + N1) D2 + N2 D1.
  Value unit_constraint(const LogupUnit& unit, const Value& h) {
    const Fraction first = fraction(unit.first);
    const Value single = equations_.product(h, first.denominator) + first.numerator;
    if (!unit.second) return single;
    const Fraction second = fraction(*unit.second);
    const Value pair = equations_.product(single, second.denominator);
    const PermutationCheckSpec& spec = def_.permutation_checks[*unit.second].spec;
    // Without selectors N2 is one and N2 D1 is just D1, which saves a product. A pair thus costs
    // two products or three, and the wire numbers depend on which.
    if (!spec.selector && !spec.recv_selector) return pair + first.denominator;
    return pair + equations_.product(second.numerator, first.denominator);
  }

  // w_u: a Lookup bus weighs row x by eq(r_bus, x), as if the table were the start of its tallest one.
  B256 unit_row_weight(std::size_t u) const {
    if (!units_[u].lookup) return B256::one();
    const Elements point = from_tower(buses_.lookup_points.at(bus_id(u)));
    const std::span<const B256> r(point);
    // The first num_vars coordinates weigh the table's rows and the others are taken at index 0. A
    // table of 2^3 rows on a bus with 5 coordinates uses three for its rows and fixes the last two
    // to zero bits.
    return multilinear_value(claims_.eqw, r.first(table_.num_vars)) * eq_weight(r.subspan(table_.num_vars), 0);
  }

  // A word that is committed only as bits among others equals the sum of its bits.
  void check_link(const UnitLink& link) {
    const ExpansionUnit& word = claims_.expansion->units[link.unit];
    const ExpansionUnit& bits = claims_.expansion->units[link.packed_unit];
    for (const bool next_row : {false, true}) {
      if (next_row && !word.next_row) break;
      // The sum starts with the word itself and adds basis element i for each set bit i, so it
      // vanishes when the two agree.
      Value sum = cell(word.slots[0], next_row);
      for (std::size_t i = 0; i < link.bit_width; ++i) {
        sum += tower_basis_element<B256>(i) * cell(bits.slots.at(link.bit_offset + i), next_row);
      }
      equations_.require_zero(sum, "a word differs from its bits");
    }
  }

  const CheckedTable& table_;
  const TableDef& def_;
  std::vector<LogupUnit> units_;
  Buses& buses_;
  Equations& equations_;

  B256 alpha_{};
  Elements zerocheck_point_;
  Value final_claim_;
  std::vector<Value> planes_;  // h_u = plane 2u + X plane (2u + 1)
  TableClaims claims_;
};

}  // namespace

// The calls have to follow the table order, with gamma, beta and the lookup points already in
// buses.
TableClaims check_table(const TableMessages& messages, const CheckedTable& table, const ExpansionTable& expansion,
                        std::span<const TowerB256> public_inputs, Buses& buses, Transcript& transcript,
                        Equations& equations) {
  TableCheck check(table, expansion, buses, equations);
  check.follow(messages, transcript);
  return std::move(check).check(public_inputs);
}

}  // namespace zorvek::test::verifier
