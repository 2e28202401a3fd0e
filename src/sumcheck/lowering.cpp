#include "sumcheck/lowering.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "base/check.h"
#include "field/tower.h"

namespace zorvek {
namespace {

// Nearly every coefficient is one until the constraint's weight is applied.
B256 times(const B256& a, const B256& b) {
  if (a.is_one()) return b;
  return b.is_one() ? a : a * b;
}

// What is known of a node before the walk, and what the walk remembers of it.
struct NodeInfo {
  std::uint8_t uses = 0;   // stops counting at 2
  bool linear = false;     // a sum of multiples of cells, with no constant
  bool attempted = false;  // not linear, and a linear walk has been here: a second one would find nothing new
  NodeId base = 0;         // the node is scale * base, and base is no `ScaleNode`
  B256 scale = B256::one();
  std::optional<SourceIndex> shared;  // the source that stands for this shared linear sum
};

// A constant times a node that is not linear is a scale. As a product it would copy all the node's terms, which in a
// chain like (... (a b * 2 + c d) * 2 ...) takes quadratic time. A linear node stays an operand, to become one source.
void absorb_constant_factor(const ConstraintAst& ast, const NodeInfo& factor, const NodeInfo& other,
                            NodeInfo& product) {
  const auto* constant = std::get_if<ConstNode>(&ast.nodes[factor.base]);
  if (constant == nullptr || other.linear) return;
  product.base = other.base;
  product.scale = times(times(factor.scale, from_tower(constant->value)), other.scale);
}

std::vector<NodeInfo> survey(const ConstraintAst& ast) {
  std::vector<NodeInfo> info(ast.nodes.size());
  const auto count_use = [&](NodeId node) { info[node].uses = info[node].uses == 0 ? 1 : 2; };
  for (const NodeId root : ast.roots) count_use(root);
  for (NodeId id = 0; id < info.size(); ++id) {
    const AstNode& node = ast.nodes[id];
    bool has_children = false;
    bool linear_children = true;
    for_each_child(node, [&](NodeId child) {
      count_use(child);
      has_children = true;
      linear_children = linear_children && info[child].linear;
    });
    info[id].linear =
        tag_of(node) == AstNodeTag::Cell || (tag_of(node) != AstNodeTag::Mul && has_children && linear_children);
    info[id].base = id;
    if (const auto* scale = std::get_if<ScaleNode>(&node)) {
      info[id].base = info[scale->child].base;
      info[id].scale = times(from_tower(scale->scalar), info[scale->child].scale);
    } else if (const auto* mul = std::get_if<MulNode>(&node)) {
      absorb_constant_factor(ast, info[mul->left], info[mul->right], info[id]);
      absorb_constant_factor(ast, info[mul->right], info[mul->left], info[id]);
    }
  }
  return info;
}

// One step of a walk. A tree may be far deeper than the call stack, so both walks keep their steps in a list.
struct Step {
  enum class Kind : std::uint8_t {
    Visit,       // append scale * node to the output
    ShareSum,    // the output from `start` on is the shared sum `node`: replace it by scale * its new source
    VisitRight,  // the output from `start` on is the left operand of the product `node`
    Multiply,    // the output holds the left operand from `start` on and the right one from `middle` on
  };
  Kind kind;
  NodeId node;
  B256 scale;
  std::size_t start = 0;
  std::size_t middle = 0;
};

class Lowering {
 public:
  Lowering(const ConstraintAst& ast, std::span<const PolyVariant> columns, CancelFlag cancel, LoweredConstraints& out)
      : ast_(ast), columns_(columns), cancel_(cancel), out_(out), info_(survey(ast)) {}

  // Appends the terms of weight * root * eq.
  Result<void> add_constraint(NodeId root, const B256& weight) {
    const std::size_t first = out_.terms.size();
    ZORVEK_TRY(lower_node(root, weight));
    for (std::size_t i = first; i < out_.terms.size(); ++i) out_.terms[i].factors.push_back(EQ_SOURCE);
    out_.constraints.push_back({.weight = weight, .first_term = first, .end_term = out_.terms.size()});
    return {};
  }

 private:
  Result<SourceIndex> resolve_leaf(const CellNode& cell) {
    if (const auto known = out_.leaf_index.find(cell.col_index, cell.next_row)) return *known;
    ZORVEK_CHECK(cell.col_index < columns_.size(), "a constraint reads a column outside the table");
    const PolyVariant& column = columns_[cell.col_index];
    std::optional<PolyVariant> source = cell.next_row ? column.next_row_image() : column;
    if (!source) return protocol_error("air", "unsupported shift variant");
    const auto index = static_cast<SourceIndex>(out_.sources.size());
    out_.sources.emplace_back(std::move(*source));
    out_.leaf_index.insert(cell.col_index, cell.next_row, index);
    return index;
  }

  // Takes the next step, with any chain of constant factors moved into its scale.
  Step pop(std::vector<Step>& steps) const {
    Step step = steps.back();
    steps.pop_back();
    step.scale = times(step.scale, info_[step.node].scale);
    step.node = info_[step.node].base;
    return step;
  }

  // Queues the operands of a sum so that they are visited left to right. A linear walk gives up on a `SumNode` after
  // the first operand that is not linear.
  void push_operands(std::vector<Step>& steps, NodeId sum, const B256& scale, bool linear_walk) const {
    const bool may_give_up = linear_walk && tag_of(ast_.nodes[sum]) == AstNodeTag::Sum;
    const auto first = static_cast<std::ptrdiff_t>(steps.size());
    bool given_up = false;
    for_each_child(ast_.nodes[sum], [&](NodeId child) {
      if (!given_up) steps.push_back({.kind = Step::Kind::Visit, .node = child, .scale = scale});
      given_up = given_up || (may_give_up && !info_[child].linear);
    });
    std::reverse(steps.begin() + first, steps.end());
  }

  // The node as a combination of sources. For a node that is not linear the result means nothing, but the cells and
  // the shared sums met on the way become sources all the same.
  Result<LinearSource> lower_linear(NodeId root) {
    LinearSource sum;
    std::vector<Step> steps{{.kind = Step::Kind::Visit, .node = root, .scale = B256::one()}};
    while (!steps.empty()) {
      const Step step = pop(steps);
      const AstNode& node = ast_.nodes[step.node];
      NodeInfo& info = info_[step.node];
      if (step.kind == Step::Kind::ShareSum) info.shared = out_.add_linear(split_off(sum, step.start));

      if (info.shared) {
        append(sum, *info.shared, step.scale);
      } else if (const auto* cell = std::get_if<CellNode>(&node)) {
        append(sum, ZORVEK_TRY(resolve_leaf(*cell)), step.scale);
      } else if (info.linear && info.uses > 1) {
        steps.push_back(
            {.kind = Step::Kind::ShareSum, .node = step.node, .scale = step.scale, .start = sum.indices.size()});
        push_operands(steps, step.node, B256::one(), true);
      } else if (tag_of(node) != AstNodeTag::Mul && !info.attempted) {
        info.attempted = !info.linear;
        push_operands(steps, step.node, step.scale, true);
      }
    }
    return sum;
  }

  static void append(LinearSource& sum, SourceIndex source, const B256& coefficient) {
    sum.indices.push_back(source);
    sum.coefficients.push_back(coefficient);
  }

  static LinearSource split_off(LinearSource& sum, std::size_t start) {
    return {.indices = split_off(sum.indices, start), .coefficients = split_off(sum.coefficients, start)};
  }

  template <class T>
  static std::vector<T> split_off(std::vector<T>& list, std::size_t start) {
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(start);
    std::vector<T> tail(std::make_move_iterator(first), std::make_move_iterator(list.end()));
    list.erase(first, list.end());
    return tail;
  }

  // Appends the terms of scale * root. Shared products are expanded at every use, so this may take very long.
  Result<void> lower_node(NodeId root, const B256& scale) {
    steps_.push_back({.kind = Step::Kind::Visit, .node = root, .scale = scale});
    while (!steps_.empty()) {
      ZORVEK_TRY(cancel_.poll());
      Step step = pop(steps_);
      if (step.kind == Step::Kind::Visit) {
        ZORVEK_TRY(visit(step.node, step.scale));
      } else if (step.kind == Step::Kind::VisitRight) {
        step.kind = Step::Kind::Multiply;
        step.middle = out_.terms.size();
        steps_.push_back(step);
        const NodeId right = std::get<MulNode>(ast_.nodes[step.node]).right;
        steps_.push_back({.kind = Step::Kind::Visit, .node = right, .scale = B256::one()});
      } else {
        ZORVEK_TRY(multiply(step));
      }
    }
    return {};
  }

  Result<void> visit(NodeId id, const B256& scale) {
    const AstNode& node = ast_.nodes[id];
    if (const auto* cell = std::get_if<CellNode>(&node)) {
      const SourceIndex leaf = ZORVEK_TRY(resolve_leaf(*cell));
      out_.terms.push_back({.coefficient = scale, .factors = {leaf}});
    } else if (const auto* constant = std::get_if<ConstNode>(&node)) {
      out_.terms.push_back({.coefficient = times(scale, from_tower(constant->value)), .factors = {}});
    } else if (const auto* mul = std::get_if<MulNode>(&node)) {
      steps_.push_back({.kind = Step::Kind::VisitRight, .node = id, .scale = scale, .start = out_.terms.size()});
      steps_.push_back({.kind = Step::Kind::Visit, .node = mul->left, .scale = B256::one()});
    } else if (const auto* sum = std::get_if<SumNode>(&node); sum != nullptr && sum->children.empty()) {
      out_.terms.push_back({.coefficient = B256::zero(), .factors = {}});
    } else {
      return visit_sum(id, scale);
    }
    return {};
  }

  Result<void> visit_sum(NodeId id, const B256& scale) {
    NodeInfo& info = info_[id];
    if (info.uses > 1 && !info.shared && !info.attempted) {
      LinearSource sum = ZORVEK_TRY(lower_linear(id));
      if (info.linear) info.shared = out_.add_linear(std::move(sum));
    }
    if (info.shared) {
      out_.terms.push_back({.coefficient = scale, .factors = {*info.shared}});
    } else {
      push_operands(steps_, id, scale, false);
    }
    return {};
  }

  Result<void> multiply(const Step& step) {
    std::vector<ProductTerm> right = split_off(out_.terms, step.middle);
    std::vector<ProductTerm> left = split_off(out_.terms, step.start);
    gather_linear_terms(left);
    gather_linear_terms(right);
    for (const ProductTerm& a : left) {
      ZORVEK_TRY(cancel_.poll());
      const B256 scaled = times(step.scale, a.coefficient);
      for (const ProductTerm& b : right) {
        std::vector<SourceIndex> factors;
        factors.reserve(a.factors.size() + b.factors.size() + 1);
        factors.insert(factors.end(), a.factors.begin(), a.factors.end());
        factors.insert(factors.end(), b.factors.begin(), b.factors.end());
        out_.terms.push_back({.coefficient = times(scaled, b.coefficient), .factors = std::move(factors)});
      }
    }
    return {};
  }

  // Several single-factor terms become one linear source, which goes first; a lone one goes last.
  void gather_linear_terms(std::vector<ProductTerm>& terms) {
    if (terms.size() < 2) return;
    LinearSource sum;
    for (const ProductTerm& term : terms) {
      if (term.factors.size() == 1) append(sum, term.factors[0], term.coefficient);
    }
    std::erase_if(terms, [](const ProductTerm& term) { return term.factors.size() == 1; });
    if (sum.indices.size() == 1) {
      terms.push_back({.coefficient = sum.coefficients[0], .factors = sum.indices});
    } else if (!sum.indices.empty()) {
      terms.insert(terms.begin(), {.coefficient = B256::one(), .factors = {out_.add_linear(std::move(sum))}});
    }
  }

  const ConstraintAst& ast_;
  std::span<const PolyVariant> columns_;
  CancelFlag cancel_;
  LoweredConstraints& out_;
  std::vector<NodeInfo> info_;
  std::vector<Step> steps_;
};

}  // namespace

Result<LoweredConstraints> lower_table_constraints(const ConstraintAst& ast, std::span<const PolyVariant> columns,
                                                   std::span<const B256> point, const B256& alpha, CancelFlag cancel) {
  LoweredConstraints lowered(point);
  Lowering lowering(ast, columns, cancel, lowered);
  B256 weight = B256::one();
  for (const NodeId root : ast.roots) {
    ZORVEK_TRY(lowering.add_constraint(root, weight));
    weight *= alpha;
  }
  return lowered;
}

}  // namespace zorvek
