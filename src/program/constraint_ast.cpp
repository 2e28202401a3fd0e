/*
 * Builds constraint trees in one arena and answers questions about them. Nodes name their children
 * by index, and a child always has to come before its parent. One forward pass can thus compute a
 * value from the leaves up, and one backward pass can spread marks from the roots down. Degree and
 * reachability index the arena directly, so one that was not built here must pass check_arena
 * first.
 */
#include "program/constraint_ast.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/bits.h"
#include "base/check.h"

namespace zorvek {

NodeId ConstraintAst::cell(std::size_t column, bool next_row) {
  // Each column has two keys: column 3 uses 6 for this row and 7 for the next. A repeated request
  // finds its key and adds no node.
  const auto [leaf, is_new] = cell_index.try_emplace(2 * column + (next_row ? 1 : 0));
  if (is_new) leaf->second = push(CellNode{column, next_row});
  return leaf->second;
}

NodeId ConstraintAst::push(AstNode node) {
  ZORVEK_CHECK(nodes.size() < std::numeric_limits<NodeId>::max(), "constraint arena is full");
  nodes.push_back(std::move(node));
  return static_cast<NodeId>(nodes.size() - 1);
}

void ConstraintAst::add_root(NodeId node, std::string label) {
  // Roots may have been added without labels. Padding first keeps label i beside root i.
  labels.resize(roots.size());
  labels.push_back(std::move(label));
  roots.push_back(node);
}

std::uint64_t ConstraintAst::max_degree() const {
  std::vector<std::uint64_t> degrees;
  degrees.reserve(nodes.size());
  for (const AstNode& node : nodes) {
    std::uint64_t degree = tag_of(node) == AstNodeTag::Cell ? 1 : 0;
    const bool is_product = tag_of(node) == AstNodeTag::Mul;
    for_each_child(node, [&](NodeId child) {
      // A product adds its children's degrees and other nodes take the largest: x * x + x gives
      // max(2, 1) = 2. Saturation matters because repeated squaring doubles the degree with every
      // node.
      degree = is_product ? saturating_add(degree, degrees[child]) : std::max(degree, degrees[child]);
    });
    degrees.push_back(degree);
  }
  std::uint64_t largest = 0;
  for (const NodeId root : roots) largest = std::max(largest, degrees[root]);
  return largest;
}

Result<void> check_arena(const ConstraintAst& ast) {
  for (std::size_t i = 0; i < ast.nodes.size(); ++i) {
    bool precedes = true;
    // This rules out cycles and self-references, and also indices past the end.
    for_each_child(ast.nodes[i], [&](NodeId child) { precedes = precedes && child < i; });
    if (!precedes) return protocol_error("constraint_ast", "child does not precede its node");
  }
  for (const NodeId root : ast.roots) {
    if (root >= ast.nodes.size()) return protocol_error("constraint_ast", "root outside the arena");
  }
  return {};
}

std::vector<std::uint8_t> mark_reachable_ast_nodes(const ConstraintAst& ast) {
  std::vector<std::uint8_t> reachable(ast.nodes.size());
  for (const NodeId root : ast.roots) reachable[root] = 1;
  // Parents come after their children, so a node's mark is final when the loop reaches it.
  for (std::size_t i = ast.nodes.size(); i-- > 0;) {
    if (reachable[i] != 0) for_each_child(ast.nodes[i], [&](NodeId child) { reachable[child] = 1; });
  }
  return reachable;
}

std::size_t count_reachable_mul_nodes(const ConstraintAst& ast) {
  const auto reachable = mark_reachable_ast_nodes(ast);
  std::size_t count = 0;
  for (std::size_t i = 0; i < ast.nodes.size(); ++i) {
    if (reachable[i] != 0 && tag_of(ast.nodes[i]) == AstNodeTag::Mul) ++count;
  }
  return count;
}

Result<void> check_cells(std::span<const AstNode> nodes, std::size_t virtual_width) {
  const auto outside = [&](const AstNode& node) {
    const auto* cell = std::get_if<CellNode>(&node);
    return cell != nullptr && cell->col_index >= virtual_width;
  };
  if (std::ranges::any_of(nodes, outside)) return protocol_error("air", "AST cell outside the virtual columns");
  return {};
}

Result<std::vector<std::uint8_t>> next_row_mask(std::span<const AstNode> nodes, std::size_t virtual_width) {
  // Guards the writes into the mask below, and covers unreachable cells too.
  ZORVEK_TRY(check_cells(nodes, virtual_width));
  std::vector<std::uint8_t> mask(virtual_width);
  for (const AstNode& node : nodes) {
    const auto* cell = std::get_if<CellNode>(&node);
    if (cell != nullptr && cell->next_row) mask[cell->col_index] = 1;
  }
  return mask;
}

void bit_packing(ConstraintAst& ast, NodeId value, std::span<const NodeId> bits) {
  ZORVEK_CHECK(bits.size() <= 64, "bit_packing: bits length " + std::to_string(bits.size()) + " exceeds 64-bit limit");
  // Starting from a constant 0 fixes the shape: two bits give value + ((0 + b0 * 1) + b1 * 2). Bit
  // 0 is the lowest, and no bits at all force value to zero.
  NodeId sum = ast.constant(0);
  for (std::size_t i = 0; i < bits.size(); ++i) sum = ast.add(sum, ast.mul(bits[i], ast.constant(pow2(i))));
  ast.add_root(ast.add(value, sum));
}

}  // namespace zorvek
