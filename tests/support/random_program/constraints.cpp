// Constraints that hold. Expressions are drawn at random, and a new column takes the value that makes one vanish.
#include <algorithm>
#include <utility>

#include "support/random_program/choices.h"

namespace zorvek::test::random_program {
namespace {

// Keeps the number of distinct monomials that a root expands to small. The paths through a tree may be far more.
constexpr std::size_t MAX_TERMS = 60;

struct Expression {
  ExprRef ref;
  std::size_t degree = 0, terms = 1;  // terms: at least the number of distinct monomials

  Expression operator+(const Expression& b) const { return {ref + b.ref, std::max(degree, b.degree), terms + b.terms}; }
  Expression operator*(const Expression& b) const { return {ref * b.ref, degree + b.degree, terms * b.terms}; }
};

class ConstraintWriter {
 public:
  ConstraintWriter(Choices& choose, TableDraft& table)
      : choose_(choose),
        table_(table),
        max_degree_(choose.one_in(4) ? choose.between(1, 14) : choose.between(1, 4)),
        widest_(choose.one_in(3) ? ColumnType::Bit : ColumnType::B128) {
    if (readable_columns().empty()) place(choose, table, some_cells(choose, ColumnType::Bit, table.rows()), widest_);
    pool_.push_back(some_cell());
  }

  void add_root() {
    for (std::size_t left = choose_.below(6); left > 0; --left) pool_.push_back(some_node());
    Expression zero = some_zero();
    if (choose_.one_in(4)) zero = times_pooled(zero);
    if (choose_.one_in(4)) zero.ref = zero.ref.scaled(some_constant(widest_ == ColumnType::Bit ? 8 : 256));
    if (zero.terms <= MAX_TERMS) pool_.push_back(zero);
    for (std::size_t copies = choose_.one_in(16) ? 2 : 1; copies > 0; --copies) table_.assert_zero(zero.ref);
  }

 private:
  std::vector<std::size_t> readable_columns() const {
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < table_.width(); ++column) {
      if (table_.type(column) <= widest_) columns.push_back(column);
    }
    return columns;
  }

  // A substituted shape cannot be read at the next row. A tree may hold one cell in several leaves.
  Expression leaf(std::size_t column, bool next_row) {
    const FixedColumn* pin = PinIndex(table_.def.fixed_columns).find(column);
    const CellNode cell{column, next_row && (pin == nullptr || !is_substituted(pin->shape))};
    return {choose_.one_in(4) ? ExprRef{&table_.ast(), table_.ast().push(cell)} : table_.cell(column, cell.next_row),
            1};
  }

  // Columns of bits are many, so the physical column is drawn first.
  Expression some_cell() {
    std::vector<std::size_t> columns = readable_columns();
    const std::size_t physical = choose_.below(table_.witness.num_columns());
    const auto elsewhere = [&](std::size_t column) { return table_.physical(column) != physical; };
    if (!std::ranges::all_of(columns, elsewhere)) std::erase_if(columns, elsewhere);
    const std::size_t column = columns[choose_.below(columns.size())];
    return leaf(column, choose_.one_in(3));
  }

  TowerB256 some_constant(std::size_t max_bits) {
    if (max_bits == 256 && choose_.one_in(8)) return choose_.random.next<TowerB256>();
    return random_cells(choose_.random, choose_.type(ColumnType::Bit, max_bits == 8 ? ColumnType::B8 : widest_), 1)[0];
  }

  Expression pooled() {
    return choose_.one_in(3) ? some_cell()
                             : pool_[pool_.size() - 1 - choose_.below(std::min<std::size_t>(pool_.size(), 8))];
  }

  Expression times_pooled(const Expression& a) {
    const Expression b = pooled();
    return a.degree + b.degree <= max_degree_ && a.terms * b.terms <= MAX_TERMS ? a * b : a;
  }

  Expression some_node() {
    const std::size_t constant_bits = widest_ == ColumnType::Bit ? 1 : 256;
    Expression a = pooled();
    switch (choose_.below(10)) {
      case 0:
        return {table_.constant(some_constant(constant_bits))};
      case 1:
        return {a.ref.scaled(some_constant(constant_bits)), a.degree, a.terms};
      case 2:
      case 3: {
        const Expression b = pooled();
        return a.terms + b.terms <= MAX_TERMS ? a + b : a;
      }
      case 4:
        return some_sum();
      case 5:
        while (a.degree < max_degree_) a = a * some_cell();
        return a;
      case 6:
        return some_chain(a);
      case 7: {
        const Expression constant = some_constant_tree(constant_bits, 3);
        return choose_.one_in(2) ? Expression{a.ref * constant.ref, a.degree, a.terms} : a + constant;
      }
      default:
        return times_pooled(a);
    }
  }

  // f_0 = a, f_1 = b and f_{i+1} = f_i + f_{i-1}: every f_i is shared, and the paths to a and b grow like Fibonacci's
  // numbers, but the monomials are those of a and b.
  Expression some_chain(const Expression& a) {
    const Expression b = pooled();
    if (a.terms + b.terms > MAX_TERMS) return a;
    ExprRef before = a.ref, chain = b.ref;
    for (std::size_t links = choose_.between(2, 48); links > 0; --links) before = std::exchange(chain, chain + before);
    return {chain, std::max(a.degree, b.degree), a.terms + b.terms};
  }

  // Constants combined by every kind of node. Bits stay bits: their sums and products are bits.
  Expression some_constant_tree(std::size_t constant_bits, std::size_t depth) {
    const auto below = [&] { return some_constant_tree(constant_bits, depth - 1).ref; };
    switch (depth == 0 ? 0 : choose_.below(5)) {
      case 0:
        return {table_.constant(some_constant(constant_bits))};
      case 1: {
        const ExprRef left = below();
        return {left + below()};
      }
      case 2: {
        const ExprRef left = below();
        return {left * below()};
      }
      case 3: {
        const ExprRef child = below();
        return {child.scaled(some_constant(constant_bits))};
      }
      default: {
        std::vector<NodeId> children;
        for (std::size_t left = choose_.below(4); left > 0; --left) children.push_back(below().node);
        return {table_.sum(children)};
      }
    }
  }

  Expression some_sum() {
    Expression sum;
    std::vector<NodeId> children;
    const bool linear = choose_.one_in(2);
    for (std::size_t left = choose_.below(linear ? 12 : 5); left > 0; --left) {
      const Expression child = linear ? some_cell() : pooled();
      if (sum.terms + child.terms > MAX_TERMS) break;
      children.push_back(child.ref.node);
      sum = {{}, std::max(sum.degree, child.degree), sum.terms + child.terms};
    }
    sum.ref = table_.sum(children);
    return sum;
  }

  // A cell of a new column, read at the current or at the next row, that has these values.
  Expression new_cell(Cells values) {
    const bool next_row = choose_.one_in(4);
    if (next_row) std::ranges::rotate(values, values.end() - 1);
    return leaf(place(choose_, table_, values, widest_), next_row);
  }

  Expression some_zero() {
    const Expression e = pool_.back();
    if (choose_.one_in(12)) return e + e;
    if (choose_.one_in(24)) return {choose_.one_in(2) ? table_.sum({}) : table_.constant(TowerB256::zero())};

    Cells low = table_.values(e.ref), high(low.size());
    for (std::size_t row = 0; row < low.size(); ++row) {
      high[row] = TowerB256::from_halves(low[row].hi(), {});
      low[row] = TowerB256::from_halves(low[row].lo(), {});
    }
    if (!std::ranges::all_of(high, &TowerB256::is_zero)) {
      const Expression sum = e + new_cell(low);
      return sum + Expression{new_cell(high).ref.scaled(TowerB256::unit(128)), 1};
    }
    if (e.degree >= max_degree_ || !choose_.one_in(3)) return e + new_cell(low);

    // The column is free where a gate is zero.
    const Expression gate = some_cell();
    const Cells gates = table_.values(gate.ref), free = random_cells(choose_.random, narrowest_type(low), low.size());
    for (std::size_t row = 0; row < low.size(); ++row) {
      if (gates[row].is_zero()) low[row] = free[row];
    }
    return gate * (e + new_cell(low));
  }

  Choices& choose_;
  TableDraft& table_;
  std::size_t max_degree_;
  ColumnType widest_;  // of the cells that are read: bits alone give the skip its 8-bit lanes
  std::vector<Expression> pool_;
};

}  // namespace

void add_constraints(Choices& choose, TableDraft& table) {
  if (choose.one_in(12)) return;
  ConstraintWriter writer(choose, table);
  for (std::size_t left = choose.between(1, choose.one_in(8) ? 24 : 5); left > 0; --left) writer.add_root();
}

}  // namespace zorvek::test::random_program
