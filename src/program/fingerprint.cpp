/*
 * Reduces a table's column types, constraints and permutation endpoints to one BLAKE3 digest, and
 * compares a run of one tree's roots with another tree. Constraints are hashed bottom-up: a node's
 * digest covers its tag, its own data and its children's digests, so it depends on the expression
 * and not on where the nodes lie in the arena. Digests of a root range and direct comparison both
 * take a column base, subtracted from the table's cells so that constraints placed at an offset
 * can match ones that start at column 0. The comparison walks both trees in step and hashes
 * nothing.
 */
#include "program/fingerprint.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/overloaded.h"
#include "platform/blake3.h"

namespace zorvek {
namespace {

using namespace std::string_view_literals;

// The sv literal takes its length from the literal itself, so the trailing zero byte is part of
// what is hashed. Going through a plain C string would drop it and change every fingerprint.
constexpr std::string_view CHIPLET_FINGERPRINT_DOMAIN = "zorvek.chiplet.fingerprint.v2\0"sv;

// The bytes of one hash input. Integers are little-endian.
class Message {
 public:
  void put_bytes(const void* bytes, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), first, first + size);
  }
  void put_u8(std::uint8_t value) { bytes_.push_back(value); }
  void put_u32(std::uint32_t value) { put_bytes(&value, sizeof value); }
  void put_u64(std::uint64_t value) { put_bytes(&value, sizeof value); }
  void put_digest(const Digest& digest) { put_bytes(digest.data(), digest.size()); }

  // The count, then the items as they lie in memory.
  template <class List>
  void put_list(const List& items) {
    // The count marks where the list ends and the next field begins. An empty list is just eight
    // zero bytes.
    put_u64(items.size());
    put_bytes(items.data(), items.size() * sizeof(items[0]));
  }

  // The low half whole, the high half without its trailing zero bytes.
  void put_trimmed(const TowerB256& value) {
    // No length is written. A Const or Scale message holds one such value and otherwise only parts
    // of fixed size, so the message's total length tells how many bytes were kept. If byte 17 is
    // the last nonzero one, 18 bytes are written; if bytes 16 to 31 are zero, 16 are.
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 32>>(value);
    std::size_t size = bytes.size();
    while (size > 16 && bytes[size - 1] == 0) --size;
    put_bytes(bytes.data(), size);
  }

  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Hashes the message and starts the next one.
  Digest finish() {
    const Digest digest = blake3(bytes_);
    bytes_.clear();
    return digest;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

using NodeDigests = std::unordered_map<NodeId, Digest>;

// The nodes below the roots in arena order, each with an entry in `digests`.
std::vector<NodeId> collect_nodes(const ConstraintAst& ast, std::span<const NodeId> roots, NodeDigests& digests) {
  std::vector<NodeId> found;
  const auto add = [&](NodeId node) {
    // The entry made here doubles as the visited mark, so a shared node or repeated root is listed
    // once. Its digest is only a placeholder until put_constraints fills it.
    if (digests.try_emplace(node).second) found.push_back(node);
  };
  for (const NodeId root : roots) add(root);
  // Goes by index because add appends to the vector during the loop, which may reallocate it.
  for (std::size_t visited = 0; visited < found.size(); ++visited) for_each_child(ast.nodes.at(found[visited]), add);
  // Ascending order puts children before parents. Without the sort a parent could be hashed over a
  // child's placeholder, and at() would not notice, since the entry exists.
  std::ranges::sort(found);
  return found;
}

// A node's children have their digests already.
std::optional<Digest> node_digest(const AstNode& node, std::size_t column_base, const NodeDigests& digests,
                                  Message& message) {
  message.put_u8(std::to_underlying(tag_of(node)));
  if (const auto* cell = std::get_if<CellNode>(&node)) {
    // Leaves the tag byte in the message; put_constraints then gives up and drops that message.
    // With base 5, column 7 is hashed as 2 and column 4 ends here.
    if (cell->col_index < column_base) return std::nullopt;
    message.put_u32(static_cast<std::uint32_t>(cell->col_index - column_base));
    message.put_u8(cell->next_row ? 1 : 0);
  }
  if (const auto* constant = std::get_if<ConstNode>(&node)) message.put_trimmed(constant->value);
  if (const auto* scale = std::get_if<ScaleNode>(&node)) message.put_trimmed(scale->scalar);
  if (const auto* sum = std::get_if<SumNode>(&node)) message.put_u64(sum->children.size());
  for_each_child(node, [&](NodeId child) { message.put_digest(digests.at(child)); });
  return message.finish();
}

// Appends the number of roots and their digests; false when they read a column below the base.
bool put_constraints(Message& out, const ConstraintAst& ast, std::span<const NodeId> roots, std::size_t column_base) {
  NodeDigests digests;
  Message message;
  for (const NodeId node : collect_nodes(ast, roots, digests)) {
    const auto digest = node_digest(ast.nodes[node], column_base, digests, message);
    if (!digest) return false;
    digests[node] = *digest;
  }
  // Reached only once every node has its digest, so a failed call leaves `out` untouched. Roots go
  // in by order and with repeats; labels are not hashed.
  out.put_u64(roots.size());
  for (const NodeId root : roots) out.put_digest(digests[root]);
  return true;
}

void put_source(Message& out, const Source& source) {
  out.put_u8(std::to_underlying(source.kind()));
  std::visit(Overloaded{
                 [&](const ColumnKey& key) { out.put_u64(key.column_index); },
                 [&](const ColumnsKey& key) { out.put_list(key.column_indices); },
                 [&](const RowIndexLeBytesKey& key) { out.put_u64(key.byte_count); },
                 [&](const ConstantKey& key) {
                   out.put_u64(key.low);
                   out.put_u64(key.high);
                 },
                 [&](const RowIndexByteKey& key) { out.put_u64(key.byte_index); },
                 [&](const PhaseColumnKey& key) { out.put_u64(key.column_index); },
                 [&](const EmitRankKey& key) { out.put_u8(std::to_underlying(key.side)); },
             },
             source.key);
  out.put_list(source.challenge_label);
}

void put_endpoint(Message& out, const PermutationCheckSpec& spec) {
  out.put_u64(spec.sources.size());
  for (const Source& source : spec.sources) put_source(out, source);
  // The flag byte keeps an absent selector (a single 0) apart from selector 0 (a 1, then eight
  // zero bytes).
  out.put_u8(spec.selector ? 1 : 0);
  if (spec.selector) out.put_u64(*spec.selector);
  out.put_u8(std::to_underlying(spec.kind));
}

// The virtual column types as put_list writes a list: their count, then one byte a column. An expander's are fed a run
// at a time, since they may be far more than the table's other parts.
void hash_virtual_types(Blake3& hasher, const TableDef& table) {
  const std::uint64_t count = table.virtual_width();
  hasher.update({reinterpret_cast<const std::uint8_t*>(&count), sizeof count});
  if (!table.types_from_expander || !table.virtual_expander) {
    const auto& types = table.virtual_column_layout;
    hasher.update({reinterpret_cast<const std::uint8_t*>(types.data()), types.size()});
    return;
  }
  std::array<std::uint8_t, 4096> run{};
  for (const ExpansionEntry& entry : table.virtual_expander->entry_list()) {
    // One fill serves the whole entry: a count of 10000 is fed as 4096, 4096 and 1808 bytes, and a
    // count of 0 feeds nothing.
    run.fill(std::to_underlying(entry.virtual_type()));
    for (std::size_t left = entry.virtual_count(); left > 0;) {
      const std::size_t size = std::min(left, run.size());
      hasher.update(std::span(run).first(size));
      left -= size;
    }
  }
}

}  // namespace

Digest chiplet_fingerprint(const TableDef& table) {
  Blake3 hasher;
  hasher.update(CHIPLET_FINGERPRINT_DOMAIN);
  hash_virtual_types(hasher, table);
  Message rest;
  // With base 0 no unsigned column index lies below the base, so put_constraints cannot return
  // false.
  if (!put_constraints(rest, table.constraint_ast, table.constraint_ast.roots, 0)) fail_unreachable("kf01");
  rest.put_u64(table.permutation_checks.size());
  for (const PermutationCheck& endpoint : table.permutation_checks) put_endpoint(rest, endpoint.spec);
  return hasher.update(rest.bytes()).finalize();
}

// These three counts are also part of the fingerprint's input, so they can be compared without
// hashing anything.
FingerprintShape fingerprint_shape(const TableDef& table) {
  return {.virtual_width = table.virtual_width(),
          .root_count = table.constraint_ast.roots.size(),
          .endpoint_count = table.permutation_checks.size()};
}

std::optional<Digest> root_range_digest(const ConstraintAst& ast, std::size_t first_root, std::size_t root_count,
                                        std::size_t column_base) {
  // The sum saturates because a wrapped one could pass: 2^64 - 1 plus 2 would become 1. The
  // subspan below relies on this check.
  if (saturating_add(first_root, root_count) > ast.roots.size()) return std::nullopt;
  Message message;
  if (!put_constraints(message, ast, std::span(ast.roots).subspan(first_root, root_count), column_base)) {
    return std::nullopt;
  }
  // Covers the root count and root digests alone, without domain, types or endpoints, so it is not
  // comparable with chiplet_fingerprint.
  return message.finish();
}

bool same_roots(const ConstraintAst& table, std::size_t first_root, std::size_t column_base,
                const ConstraintAst& chiplet) {
  if (saturating_add(first_root, chiplet.roots.size()) > table.roots.size()) return false;
  // Pairs of (table node, chiplet node) still to compare, and those compared already: in a tree with shared nodes a
  // pair may be reached along many paths.
  std::vector<std::pair<NodeId, NodeId>> pending;
  // Keyed by pair, since one table node may have to match several chiplet nodes. In a chain of 40
  // additions that each use the node below twice, 2^40 paths shrink to 41 pairs.
  std::set<std::pair<NodeId, NodeId>> compared;
  // Pushed in reverse, so that the stack yields the first root first; the children below are
  // treated alike.
  for (std::size_t i = chiplet.roots.size(); i-- > 0;)
    pending.emplace_back(table.roots[first_root + i], chiplet.roots[i]);
  while (!pending.empty()) {
    const auto pair = pending.back();
    pending.pop_back();
    if (!compared.insert(pair).second) continue;
    const AstNode& ours = table.nodes.at(pair.first);
    const AstNode& theirs = chiplet.nodes.at(pair.second);
    // Equal alternatives are what let the std::get calls on `theirs` below succeed.
    if (ours.index() != theirs.index()) return false;
    if (const auto* cell = std::get_if<CellNode>(&ours)) {
      const auto& other = std::get<CellNode>(theirs);
      // The first test must come first, as it keeps the subtraction from wrapping. With base 10,
      // table column 12 matches chiplet column 2.
      if (cell->col_index < column_base || cell->col_index - column_base != other.col_index ||
          cell->next_row != other.next_row) {
        return false;
      }
    }
    if (const auto* constant = std::get_if<ConstNode>(&ours); constant && *constant != std::get<ConstNode>(theirs)) {
      return false;
    }
    if (const auto* scale = std::get_if<ScaleNode>(&ours);
        scale && scale->scalar != std::get<ScaleNode>(theirs).scalar) {
      return false;
    }
    // Equal counts are needed before the children are paired, because the last loop indexes both
    // lists by the length of ours.
    if (const auto* sum = std::get_if<SumNode>(&ours);
        sum && sum->children.size() != std::get<SumNode>(theirs).children.size()) {
      return false;
    }
    std::vector<NodeId> our_children;
    std::vector<NodeId> their_children;
    for_each_child(ours, [&](NodeId child) { our_children.push_back(child); });
    for_each_child(theirs, [&](NodeId child) { their_children.push_back(child); });
    for (std::size_t i = our_children.size(); i-- > 0;) pending.emplace_back(our_children[i], their_children[i]);
  }
  return true;
}

}  // namespace zorvek
