// Integers are little-endian, and a std::size_t is a u64. A string or a list is its length as a u64 and then its items;
// an option is a byte 0, or a byte 1 and the value; a variant is its index as a byte and then the alternative. Field
// elements are their 32 bytes of tower coordinates.
#include "transcript/program_id.h"

#include <concepts>
#include <type_traits>

#include "platform/hash_writer.h"

namespace zorvek {
namespace {

// `bool` is an unsigned integral type, so flags and the presence byte of an option match too.
// Enumerations wider than one byte do not.
template <class T>
concept Scalar = std::unsigned_integral<T> || (std::is_enum_v<T> && sizeof(T) == 1) || std::same_as<T, TowerB256>;

// Feeds nested tables to one running hash. `write` calls `put` for its arguments in order, and the
// `put` of a struct calls `write` with its fields, so overload resolution drives the descent down
// to scalars and strings. No field names are hashed: the order of the arguments is the format, and
// adding, dropping or reordering a field changes the ids.
class Serializer {
 public:
  // Goes in before the tables, so the same bytes under another domain give another digest.
  Serializer() { out_.write(PROGRAM_ID_DOMAIN); }

  template <class... Items>
  void write(const Items&... items) {
    (put(items), ...);
  }

  Digest finalize() { return out_.finalize(); }

 private:
  void put(const Scalar auto& value) { out_.write_object(value); }
  void put(const std::string& text) { out_.write_string(text); }

  template <class T>
  void put(const std::vector<T>& list) {
    // The length in front keeps neighbouring lists apart: {1, 2}, {3} and {1}, {2, 3} would
    // otherwise hash alike.
    out_.write_u64(list.size());
    for (const T& item : list) put(item);
  }

  template <class T>
  void put(const std::optional<T>& option) {
    // An absent option still writes a byte, so it differs from one that holds zero.
    put(option.has_value());
    if (option) put(*option);
  }

  template <class... Alternatives>
  void put(const std::variant<Alternatives...>& choice) {
    // Only the index separates alternatives with equal fields: an AddNode and a MulNode over nodes
    // 1 and 2 write the same two ids after it. Reordering the alternatives of a variant therefore
    // changes the ids.
    out_.write_u8(static_cast<std::uint8_t>(choice.index()));
    std::visit([this](const auto& alternative) { this->put(alternative); }, choice);
  }

  // Constraint trees. A NodeId is a u32.
  void put(const ConstraintAst& ast) { write(ast.nodes, ast.roots); }
  // The cast fixes the index at four bytes, whatever the type of the field.
  void put(const CellNode& node) { write(static_cast<std::uint32_t>(node.col_index), node.next_row); }
  void put(const ConstNode& node) { write(node.value); }
  void put(const AddNode& node) { write(node.left, node.right); }
  void put(const MulNode& node) { write(node.left, node.right); }
  void put(const ScaleNode& node) { write(node.scalar, node.child); }
  void put(const SumNode& node) { write(node.children); }

  // Boundary constraints.
  void put(const BoundaryConstraint& boundary) { write(boundary.col_idx, boundary.row_idx, boundary.target); }
  void put(const PublicInputTarget& target) { write(target.public_input_idx); }
  void put(const ConstantTarget& target) { write(target.constant_value); }

  // Bus endpoints.
  void put(const PermutationCheck& endpoint) {
    const PermutationCheckSpec& spec = endpoint.spec;
    write(endpoint.bus_id, spec.kind, spec.sources, spec.selector, spec.recv_selector, spec.clock_waiver);
  }
  void put(const Source& source) { write(source.key, source.challenge_label); }
  void put(const ColumnKey& key) { write(key.column_index); }
  void put(const ColumnsKey& key) { write(key.column_indices); }
  void put(const RowIndexLeBytesKey& key) { write(key.byte_count); }
  void put(const ConstantKey& key) { write(key.low, key.high); }
  void put(const RowIndexByteKey& key) { write(key.byte_index); }
  void put(const PhaseColumnKey& key) { write(key.column_index); }
  void put(const EmitRankKey& key) { write(key.side); }

  // Expanders.
  void put(const VirtualExpander& expander) { write(expander.entry_list()); }
  void put(const ExpansionEntry& entry) {
    // What follows the kind depends on the entry, so entries that differ only in a field skipped
    // here get the same bytes.
    write(entry.kind);
    if (entry.is_reuse()) write(entry.phy_col_start);
    write(entry.count);
    if (entry.kind != ExpansionKind::ControlBits) write(entry.storage);
  }

  // Fixed columns. A cadence is one Segment.
  void put(const FixedColumn& column) { write(column.col_idx, column.shape); }
  // The variant index says it all, but the overload must exist: `std::visit` needs a `put` for
  // every alternative.
  void put(const FirstRowShape& /*shape*/) {}
  void put(const LastRowShape& /*shape*/) {}
  void put(const CustomShape& shape) { write(shape.custom_bits); }
  void put(const PeriodicShape& shape) { write(shape.period, shape.values); }
  void put(const SparseShape& shape) { write(shape.entries); }
  void put(const SparseEntry& entry) { write(entry.row, entry.value); }
  void put(const DenseShape& shape) { write(shape.values); }
  void put(const SegmentsShape& shape) { write(shape.segments); }
  void put(const Segment& segment) { write(segment.stride, segment.count, segment.origin, segment.values); }

  // Chiplets.
  void put(const ChipletDef& chiplet) {
    // `num_columns` is not written here; `bind_chiplet_shapes` absorbs it into the transcript.
    write(chiplet.name, chiplet.column_layout, chiplet.constraint_ast, chiplet.boundary_constraints,
          chiplet.permutation_checks, chiplet.fixed_columns, chiplet.virtual_expander);
  }
  void put(const InlineKernelHint& hint) { write(hint.chiplet_idx, hint.root_offset, hint.column_offset); }

  HashWriter out_;
};

}  // namespace

// Splitting the items over three calls has no effect on the hash; only their order counts. The
// main table's expander goes before its fixed columns, the reverse of a ChipletDef, so moving both
// to one shared `put` would change the ids. The height and the public input values reach the
// transcript through `bind_statement_header`.
Digest compute_program_id(const Program& program) {
  const TableDef& main = program.main;
  Serializer out;
  out.write(main.name, main.column_layout, main.constraint_ast, main.boundary_constraints, main.permutation_checks);
  out.write(program.chiplet_defs, main.virtual_expander, main.fixed_columns, main.num_columns);
  out.write(program.num_public_inputs, main.inline_chiplets, main.inline_chiplet_kernels);
  return out.finalize();
}

}  // namespace zorvek
