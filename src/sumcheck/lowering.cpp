#include "sumcheck/lowering.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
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

// A sum of monomials, each kept once: adding a term with the factors of an earlier one adds to its coefficient.
class TermSum {
 public:
  // Adds coefficient * prod factors, the factors in ascending order. True when no earlier term has these factors.
  bool add(const B256& coefficient, std::span<const SourceIndex> factors) {
    if (const auto known = find(factors)) {
      terms_[*known].coefficient += coefficient;
      return false;
    }
    terms_.push_back({.coefficient = coefficient, .factors = {factors.begin(), factors.end()}});
    index_last();
    return true;
  }

  [[nodiscard]] std::size_t size() const { return terms_.size(); }

  // The terms in the order in which their monomials first came, without those whose coefficients cancelled. Nothing
  // may be added after.
  std::vector<ProductTerm>& finish() {
    std::erase_if(terms_, [](const ProductTerm& term) { return term.coefficient.is_zero(); });
    return terms_;
  }

  // Empty again, with the memory kept.
  void clear() {
    terms_.clear();
    slots_.clear();
  }

 private:
  static constexpr std::uint32_t EMPTY = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t SCANNED = 8;  // a sum this short is searched term by term

  static std::uint64_t hash_of(std::span<const SourceIndex> factors) {
    std::uint64_t hash = factors.size();
    for (const SourceIndex factor : factors) hash = (hash ^ factor) * 0x9E3779B97F4A7C15U;
    return hash ^ (hash >> 31);
  }

  [[nodiscard]] std::optional<std::size_t> find(std::span<const SourceIndex> factors) const {
    const auto same = [&](std::size_t t) { return std::ranges::equal(terms_[t].factors, factors); };
    if (slots_.empty()) {
      for (std::size_t t = 0; t < terms_.size(); ++t) {
        if (same(t)) return t;
      }
      return std::nullopt;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_of(factors) & mask; slots_[slot] != EMPTY; slot = (slot + 1) & mask) {
      if (same(slots_[slot])) return slots_[slot];
    }
    return std::nullopt;
  }

  void place(std::size_t t) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_of(terms_[t].factors) & mask;
    while (slots_[slot] != EMPTY) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(t);
  }

  // Keeps at least half of the slots free.
  void index_last() {
    if (terms_.size() <= SCANNED) return;
    if (2 * terms_.size() <= slots_.size()) return place(terms_.size() - 1);
    slots_.assign(std::bit_ceil(4 * terms_.size()), EMPTY);
    for (std::size_t t = 0; t < terms_.size(); ++t) place(t);
  }

  std::vector<ProductTerm> terms_;
  std::vector<std::uint32_t> slots_;  // term positions by hash, once there are more than `SCANNED` terms
};

// What is known of a node before the walk, and what the walk remembers of it.
struct NodeInfo {
  std::uint8_t uses = 0;   // stops counting at 2; parents that no root reaches count too
  bool linear = false;     // a sum of multiples of cells, with no constant
  bool attempted = false;  // not linear, and a linear walk has been here: a second one would find nothing new
  NodeId base = 0;         // the node is scale * base, and base is no `ScaleNode`
  B256 scale = B256::one();
  std::optional<SourceIndex> shared;  // the source that stands for this shared linear sum
  std::uint32_t visits = 0;           // at most this many times does the walk meet the node as a base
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

// The walk visits a node's base in place of the node, and takes the children of bases alone. A node that it may meet
// more than once is multiplied out the first time, and its terms are kept until the last.
void count_visits(const ConstraintAst& ast, std::vector<NodeInfo>& info) {
  const auto meet = [&](NodeId node) {
    std::uint32_t& visits = info[info[node].base].visits;
    if (visits != std::numeric_limits<std::uint32_t>::max()) ++visits;
  };
  for (const NodeId root : ast.roots) meet(root);
  for (std::size_t id = info.size(); id-- > 0;) {
    if (info[id].visits != 0 && info[id].base == id) for_each_child(ast.nodes[id], meet);
  }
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
  count_visits(ast, info);
  return info;
}

// One step of a walk. A tree may be far deeper than the call stack, so both walks keep their steps in a list.
struct Step {
  enum class Kind : std::uint8_t {
    Visit,       // add scale * node to the sum on top
    ShareSum,    // the linear sum from `start` on is the shared sum `node`: replace it by scale * its new source
    VisitRight,  // the sum on top is the left operand of the product `node`
    Multiply,    // the two sums on top are the operands of the product `node`: add scale * their product below
    Keep,        // the sum on top is the node, which the walk meets again: keep it, and add scale * it below
  };
  Kind kind;
  NodeId node;
  B256 scale;
  std::size_t start = 0;
};

// The terms of a node that the walk meets again, and how many more times it may.
struct KeptTerms {
  std::vector<ProductTerm> terms;
  std::uint32_t visits_left = 0;
};

class Lowering {
 public:
  Lowering(const ConstraintAst& ast, std::span<const PolyVariant> columns, CancelFlag cancel, LoweredConstraints& out)
      : ast_(ast), columns_(columns), cancel_(cancel), out_(out), info_(survey(ast)) {}

  // Appends the terms of weight * root * eq.
  Result<void> add_constraint(NodeId root, const B256& weight) {
    const std::size_t first = out_.terms.size();
    open_sum();
    ZORVEK_TRY(lower_node(root, weight));
    for (ProductTerm& term : close_sum()) {
      term.factors.push_back(EQ_SOURCE);
      out_.terms.push_back(std::move(term));
    }
    out_.constraints.push_back({.weight = weight, .first_term = first, .end_term = out_.terms.size()});
    return {};
  }

  [[nodiscard]] LoweringCost cost() const { return cost_; }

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

  // The budget. Products are counted before they are made, and terms as they come.
  Result<void> spend(std::size_t products) {
    static_assert(MAX_TERM_PRODUCTS == 16'777'216, "the message names the limit");
    if (products > MAX_TERM_PRODUCTS - cost_.products) {
      return protocol_error("air", "constraint lowering exceeds 16777216 term products");
    }
    cost_.products += products;
    return {};
  }

  Result<void> put(TermSum& sum, const B256& coefficient, std::span<const SourceIndex> factors) {
    static_assert(MAX_LOWERED_TERMS == 262'144, "the message names the limit");
    if (coefficient.is_zero() || !sum.add(coefficient, factors)) return {};
    if (held_ == MAX_LOWERED_TERMS) return protocol_error("air", "constraint lowering exceeds 262144 terms");
    cost_.peak_terms = std::max(cost_.peak_terms, ++held_);
    return {};
  }

  void release(std::size_t terms) { held_ -= terms; }

  TermSum& top() { return sums_[open_sums_ - 1]; }

  void open_sum() {
    if (open_sums_ == sums_.size()) sums_.emplace_back();
    sums_[open_sums_++].clear();
  }

  // The terms of the sum on top, which is no longer open; they stay until the next sum is opened.
  std::vector<ProductTerm>& close_sum() {
    TermSum& sum = top();
    const std::size_t made = sum.size();
    std::vector<ProductTerm>& terms = sum.finish();
    release(made - terms.size());
    --open_sums_;
    return terms;
  }

  Result<void> add_scaled(std::span<const ProductTerm> terms, const B256& scale) {
    ZORVEK_TRY(spend(terms.size()));
    for (const ProductTerm& term : terms) ZORVEK_TRY(put(top(), times(scale, term.coefficient), term.factors));
    return {};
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

  // Adds scale * root to the sum on top. Every product opens a sum for each operand, and every node that the walk
  // meets again one for itself.
  Result<void> lower_node(NodeId root, const B256& scale) {
    steps_.push_back({.kind = Step::Kind::Visit, .node = root, .scale = scale});
    while (!steps_.empty()) {
      ZORVEK_TRY(cancel_.poll());
      const Step step = pop(steps_);
      switch (step.kind) {
        case Step::Kind::Visit:
          ZORVEK_TRY(visit(step.node, step.scale));
          break;
        case Step::Kind::VisitRight:
          open_sum();
          steps_.push_back({.kind = Step::Kind::Multiply, .node = step.node, .scale = step.scale});
          steps_.push_back({.kind = Step::Kind::Visit,
                            .node = std::get<MulNode>(ast_.nodes[step.node]).right,
                            .scale = B256::one()});
          break;
        case Step::Kind::Multiply:
          ZORVEK_TRY(multiply(step.scale));
          break;
        case Step::Kind::Keep: {
          KeptTerms& kept = kept_[step.node];
          kept = {.terms = std::move(close_sum()), .visits_left = info_[step.node].visits - 1};
          ZORVEK_TRY(add_scaled(kept.terms, step.scale));
          break;
        }
        case Step::Kind::ShareSum:
          ZORVEK_CHECK(false, "a linear step in the walk of terms");
      }
    }
    return {};
  }

  Result<void> visit(NodeId id, const B256& scale) {
    const AstNode& node = ast_.nodes[id];
    NodeInfo& info = info_[id];
    if (const auto* cell = std::get_if<CellNode>(&node)) {
      const SourceIndex leaf = ZORVEK_TRY(resolve_leaf(*cell));
      ZORVEK_TRY(spend(1));
      return put(top(), scale, std::span(&leaf, 1));
    }
    if (const auto* constant = std::get_if<ConstNode>(&node)) {
      ZORVEK_TRY(spend(1));
      return put(top(), times(scale, from_tower(constant->value)), {});
    }
    if (const auto* sum = std::get_if<SumNode>(&node); sum != nullptr && sum->children.empty()) return {};

    const bool product = tag_of(node) == AstNodeTag::Mul;
    if (!product && info.uses > 1 && !info.shared && !info.attempted) {
      LinearSource sum = ZORVEK_TRY(lower_linear(id));
      if (info.linear) info.shared = out_.add_linear(std::move(sum));
    }
    if (info.shared) {
      ZORVEK_TRY(spend(1));
      return put(top(), scale, std::span(&*info.shared, 1));
    }
    if (info.visits > 1) {
      if (const auto kept = kept_.find(id); kept != kept_.end()) {
        ZORVEK_TRY(add_scaled(kept->second.terms, scale));
        if (--kept->second.visits_left == 0) {
          release(kept->second.terms.size());
          kept_.erase(kept);
        }
        return {};
      }
      open_sum();
      steps_.push_back({.kind = Step::Kind::Keep, .node = id, .scale = scale});
      return expand(id, B256::one());
    }
    return expand(id, scale);
  }

  // Queues the steps that add scale * node to the sum on top.
  Result<void> expand(NodeId id, const B256& scale) {
    if (const auto* mul = std::get_if<MulNode>(&ast_.nodes[id])) {
      open_sum();
      steps_.push_back({.kind = Step::Kind::VisitRight, .node = id, .scale = scale});
      steps_.push_back({.kind = Step::Kind::Visit, .node = mul->left, .scale = B256::one()});
    } else {
      push_operands(steps_, id, scale, false);
    }
    return {};
  }

  Result<void> multiply(const B256& scale) {
    std::vector<ProductTerm>& right = close_sum();
    std::vector<ProductTerm>& left = close_sum();
    const std::size_t operand_terms = left.size() + right.size();
    gather_linear_terms(left);
    gather_linear_terms(right);
    if (!right.empty() && left.size() > std::numeric_limits<std::size_t>::max() / right.size()) {
      return spend(std::numeric_limits<std::size_t>::max());
    }
    ZORVEK_TRY(spend(left.size() * right.size()));

    std::vector<SourceIndex> factors;
    for (const ProductTerm& a : left) {
      ZORVEK_TRY(cancel_.poll());
      const B256 scaled = times(scale, a.coefficient);
      for (const ProductTerm& b : right) {
        factors.clear();
        std::ranges::merge(a.factors, b.factors, std::back_inserter(factors));
        ZORVEK_TRY(put(top(), times(scaled, b.coefficient), factors));
      }
    }
    release(operand_terms);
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
  std::vector<TermSum> sums_;  // the sums being built, innermost last, and the memory of those that were
  std::size_t open_sums_ = 0;
  std::unordered_map<NodeId, KeptTerms> kept_;
  std::size_t held_ = 0;  // terms in `sums_`, `kept_` and the finished constraints
  LoweringCost cost_;
};

}  // namespace

Result<LoweredConstraints> lower_table_constraints(const ConstraintAst& ast, std::span<const PolyVariant> columns,
                                                   std::span<const B256> point, const B256& alpha, CancelFlag cancel,
                                                   LoweringCost* cost) {
  LoweredConstraints lowered(point);
  Lowering lowering(ast, columns, cancel, lowered);
  B256 weight = B256::one();
  for (const NodeId root : ast.roots) {
    const Result<void> added = lowering.add_constraint(root, weight);
    if (cost != nullptr) *cost = lowering.cost();
    ZORVEK_TRY(added);
    weight *= alpha;
  }
  return lowered;
}

}  // namespace zorvek
