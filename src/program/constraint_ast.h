// Constraint trees. A table's constraints are polynomials in the cells of the current and the next row, held in one
// arena in which children precede their parents. A pass over the arena in either direction therefore replaces every
// recursion, which matters because a valid tree may be a chain of a million nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "field/tower.h"

namespace zorvek {

// A position in the arena.
using NodeId = std::uint32_t;

// A virtual column at the current row, or at the next one (the last row is followed by row 0).
struct CellNode {
  std::size_t col_index = 0;
  bool next_row = false;
  bool operator==(const CellNode&) const = default;
};

struct ConstNode {
  TowerB256 value{};
  bool operator==(const ConstNode&) const = default;
};

struct AddNode {
  NodeId left = 0;
  NodeId right = 0;
  bool operator==(const AddNode&) const = default;
};

struct MulNode {
  NodeId left = 0;
  NodeId right = 0;
  bool operator==(const MulNode&) const = default;
};

// scalar * child.
struct ScaleNode {
  NodeId child = 0;
  TowerB256 scalar{};
  bool operator==(const ScaleNode&) const = default;
};

// Zero when there are no children.
struct SumNode {
  std::vector<NodeId> children{};
  bool operator==(const SumNode&) const = default;
};

// The order of the alternatives is hashed into program identities and fingerprints. Bundles swap Scale and Sum.
using AstNode = std::variant<CellNode, ConstNode, AddNode, MulNode, ScaleNode, SumNode>;
enum class AstNodeTag : std::uint8_t { Cell, Const, Add, Mul, Scale, Sum };

inline AstNodeTag tag_of(const AstNode& node) { return static_cast<AstNodeTag>(node.index()); }

// Calls visit(child) for the node's children, left to right.
template <typename Visit>
void for_each_child(const AstNode& node, Visit&& visit) {
  if (const auto* add = std::get_if<AddNode>(&node)) {
    visit(add->left);
    visit(add->right);
  } else if (const auto* mul = std::get_if<MulNode>(&node)) {
    visit(mul->left);
    visit(mul->right);
  } else if (const auto* scale = std::get_if<ScaleNode>(&node)) {
    visit(scale->child);
  } else if (const auto* sum = std::get_if<SumNode>(&node)) {
    for (const NodeId child : sum->children) visit(child);
  }
}

struct ConstraintAst {
  std::vector<AstNode> nodes{};
  std::vector<NodeId> roots{};        // one constraint each: the root's value is zero on every row
  std::vector<std::string> labels{};  // by root, empty for none; a bundle may carry any number of them
  // The leaves made by cell(), by 2 * column + next_row. A decoded tree has none, and may repeat a cell.
  std::unordered_map<std::size_t, NodeId> cell_index{};

  // The one leaf of this cell, appended on first use.
  NodeId cell(std::size_t column, bool next_row = false);

  // Each of these appends exactly one node: nothing is folded or shared.
  NodeId push(AstNode node);
  NodeId constant(const TowerB256& value) { return push(ConstNode{value}); }
  NodeId constant(std::uint64_t tower_integer) { return constant(TowerB256::from_integer(tower_integer)); }
  NodeId add(NodeId left, NodeId right) { return push(AddNode{left, right}); }
  NodeId mul(NodeId left, NodeId right) { return push(MulNode{left, right}); }
  NodeId scale(NodeId child, const TowerB256& scalar) { return push(ScaleNode{child, scalar}); }
  NodeId scale(NodeId child, std::uint64_t tower_integer) {
    return scale(child, TowerB256::from_integer(tower_integer));
  }
  NodeId sum(std::vector<NodeId> children) { return push(SumNode{std::move(children)}); }

  // Adds the constraint "node = 0".
  void add_root(NodeId node, std::string label = {});

  // The largest degree of a root, 0 without roots; it saturates at 2^64 - 1. Needs an arena that passed check_arena.
  [[nodiscard]] std::uint64_t max_degree() const;

  bool operator==(const ConstraintAst& other) const {
    return nodes == other.nodes && roots == other.roots && labels == other.labels;
  }
};

// Every child precedes its node, and then: every root is inside the arena.
Result<void> check_arena(const ConstraintAst& ast);

// One byte a node, 1 where some root depends on it. Needs an arena that passed check_arena, as does the next.
std::vector<std::uint8_t> mark_reachable_ast_nodes(const ConstraintAst& ast);
std::size_t count_reachable_mul_nodes(const ConstraintAst& ast);

// Refuses a cell, reachable or not, outside the virtual columns.
Result<void> check_cells(std::span<const AstNode> nodes, std::size_t virtual_width);

// One byte a virtual column, 1 where some node, reachable or not, reads it at the next row. Refuses a cell outside.
Result<std::vector<std::uint8_t>> next_row_mask(std::span<const AstNode> nodes, std::size_t virtual_width);

// Whether the value lies in the subfield of 256 elements.
inline bool is_b8_constant(const TowerB256& value) { return value.in_subfield(8); }

// Adds the unlabelled constraint value + (0 + bits[0] * 2^0 + bits[1] * 2^1 + ...), for at most 64 bits.
void bit_packing(ConstraintAst& ast, NodeId value, std::span<const NodeId> bits);

}  // namespace zorvek
