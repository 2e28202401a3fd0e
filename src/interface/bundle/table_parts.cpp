/*
 * Turns the verified flatbuffer tables of a bundle into the program's own types. The functions at
 * the end walk whole lists through decode_each and hand each entry to a helper above, which picks
 * a variant by the entry's kind; the first failure passes up through ZORVEK_TRY and ends the
 * decoding. Pointers and lengths are followed without bounds checks, so verify_bundle must have
 * passed first. Decoded values own their data, but a LabelSet keeps views of the bundle, so the
 * buffer must outlive it. Passing one set to the constraint and permutation decoders makes its
 * limits count across both.
 */
#include "interface/bundle/table_parts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/bits.h"

namespace zorvek {
namespace {

// The verifier asks only for byte alignment of an element, so this loads the bytes instead of
// casting the pointer.
TowerB256 decode_element(const wire::ElementBytes& element) {
  // The load takes sizeof(TowerB256) bytes from the element's address; with unequal sizes it would
  // read past the element or drop part of it.
  static_assert(sizeof(wire::ElementBytes) == sizeof(TowerB256));
  return load_unaligned<TowerB256>(&element);
}

// Converts each scalar to T while copying. data() gives the stored little-endian values without a
// byte swap, so this relies on a little-endian host. The caller rules out null, since a reference
// cannot express it.
template <class T, class Scalar>
std::vector<T> copy_scalars(const flatbuffers::Vector<Scalar>& scalars) {
  return std::vector<T>(scalars.data(), scalars.data() + scalars.size());
}

// Constraint trees.

Result<AstNode> decode_node(const wire::AstNode* node) {
  switch (node->tag()) {
    case wire::AstNodeTag::Cell:
      // Column indices and child ids are taken as they stand, here and in the cases below.
      // decode_constraint_ast gives the finished arena to check_arena, which can see all the nodes
      // together.
      return CellNode{node->col_index(), node->next_row()};
    case wire::AstNodeTag::Const:
      // An absent element reads as null, not as zero, so a zero constant has to be written out in
      // the bundle.
      if (node->const_value() == nullptr) return wire_error("Const node missing value");
      return ConstNode{decode_element(*node->const_value())};
    case wire::AstNodeTag::Add:
      return AddNode{node->left(), node->right()};
    case wire::AstNodeTag::Mul:
      return MulNode{node->left(), node->right()};
    case wire::AstNodeTag::Sum:
      // Only an absent list is refused here; an empty one gives a SumNode without children.
      if (node->sum_children() == nullptr) return wire_error("Sum node missing children");
      return SumNode{copy_scalars<NodeId>(*node->sum_children())};
    case wire::AstNodeTag::Scale:
      if (node->scalar() == nullptr) return wire_error("Scale node missing scalar");
      return ScaleNode{node->left(), decode_element(*node->scalar())};
  }
  // Reached by a tag outside the enum: the verifier checks where the byte lies, not its value. The
  // switches below end in the same way.
  return wire_error("unknown AST node tag");
}

// The kind alone decides which field is read. A field that belongs to the other kind is ignored,
// even when it is present.
Result<BoundaryTarget> decode_boundary_target(const wire::BoundaryConstraint& constraint) {
  switch (constraint.kind()) {
    case wire::BoundaryTargetKind::PublicInput:
      return PublicInputTarget{constraint.public_input_idx()};
    case wire::BoundaryTargetKind::Constant:
      if (constraint.constant_value() == nullptr) return wire_error("Constant boundary missing constant_value");
      return ConstantTarget{decode_element(*constraint.constant_value())};
  }
  return wire_error("unknown BoundaryTargetKind");
}

// Fixed columns.

Result<std::vector<TowerB256>> decode_element_vector(const WireElements* values) {
  // decode_elements turns null into an empty vector, so the test must come first for shapes that
  // need values. A list that is present but empty still passes.
  if (values == nullptr) return wire_error("fixed column missing field values");
  return decode_elements(values);
}

// A Cadence column has the four fields of a segment.
template <class Wire>
Result<Segment> decode_segment(const Wire* segment) {
  auto values = ZORVEK_TRY(decode_element_vector(segment->values()));
  return Segment{std::move(values), segment->stride(), segment->count(), segment->origin()};
}

Result<FixedShape> decode_custom_shape(const wire::FixedColumn& column) {
  if (column.custom_bits() == nullptr) return wire_error("missing custom_bits for Custom fixed column");
  auto bits = copy_scalars<std::uint8_t>(*column.custom_bits());
  // Each bit takes a whole byte in the bundle, so other values can occur: 0, 1, 1 passes, while 0,
  // 2 is refused.
  if (std::ranges::any_of(bits, [](std::uint8_t bit) { return bit > 1; })) {
    return wire_error("Custom fixed column bit must be 0 or 1");
  }
  return CustomShape{std::move(bits)};
}

Result<FixedShape> decode_sparse_shape(const wire::FixedColumn& column) {
  const auto* rows = column.sparse_rows();
  if (rows == nullptr) return wire_error("missing sparse_rows for Sparse fixed column");
  const auto values = ZORVEK_TRY(decode_element_vector(column.sparse_values()));
  // Rows and values are paired by index: rows 3, 9 with values a, b become the entries (3, a) and
  // (9, b). Without this test, a longer row list would make the loop below read past the end of
  // values. The order of the rows and repeated rows are not judged here.
  if (values.size() != rows->size()) return wire_error("Sparse fixed column rows/values length mismatch");
  SparseShape shape;
  shape.entries.reserve(values.size());
  for (flatbuffers::uoffset_t i = 0; i < rows->size(); ++i) shape.entries.push_back({rows->Get(i), values[i]});
  return shape;
}

Result<FixedShape> decode_fixed_shape(const wire::FixedColumn& column) {
  switch (column.kind()) {
    case wire::FixedShapeKind::FirstRow:
      return FirstRowShape{};
    case wire::FixedShapeKind::LastRow:
      return LastRowShape{};
    case wire::FixedShapeKind::Custom:
      return decode_custom_shape(column);
    case wire::FixedShapeKind::Periodic:
      return PeriodicShape{ZORVEK_TRY(decode_element_vector(column.values())), column.period()};
    case wire::FixedShapeKind::Sparse:
      return decode_sparse_shape(column);
    case wire::FixedShapeKind::Dense:
      return DenseShape{ZORVEK_TRY(decode_element_vector(column.values()))};
    case wire::FixedShapeKind::Cadence:
      // A lone Segment is itself one of the shapes, so it converts to FixedShape directly, whereas
      // Segments wraps a list of them.
      return ZORVEK_TRY(decode_segment(&column));
    case wire::FixedShapeKind::Segments:
      // decode_each would take null for an empty list, so absence has to be caught before the
      // call.
      if (column.segments() == nullptr) return wire_error("missing segments for Segments fixed column");
      return SegmentsShape{ZORVEK_TRY(decode_each(column.segments(), decode_segment<wire::Segment>))};
  }
  return wire_error("unknown FixedShapeKind");
}

// Expanders.

Result<void> append_entry(VirtualExpanderBuilder& builder, const wire::ExpansionEntry& entry) {
  // Decoded before the kind is looked at, so an unknown storage type refuses even a ControlBits or
  // reuse entry, which makes no use of it.
  const ColumnType storage = ZORVEK_TRY(decode_column_type(entry.storage()));
  switch (entry.kind()) {
    case wire::ExpansionKind::ExpandBits:
      builder.expand_bits(entry.count(), storage);
      return {};
    case wire::ExpansionKind::PassThrough:
      builder.pass_through(entry.count(), storage);
      return {};
    case wire::ExpansionKind::ControlBits:
      builder.control_bits(entry.count());
      return {};
    case wire::ExpansionKind::ReusePassThrough:
      builder.reuse_pass_through(entry.phy_col_start(), entry.count());
      return {};
    case wire::ExpansionKind::ReuseExpandBits:
      builder.reuse_expand_bits(entry.phy_col_start(), entry.count());
      return {};
  }
  return wire_error("unknown ExpansionKind");
}

// Bus endpoints.

Result<SourceKey> decode_source_key(const wire::Source& source) {
  // Kinds share fields: column_index serves Column and PhaseColumn, and byte_index serves both row
  // index kinds.
  switch (source.kind()) {
    case wire::SourceKind::Column:
      return ColumnKey{source.column_index()};
    case wire::SourceKind::Columns:
      if (source.column_indices() == nullptr) return wire_error("Columns source missing indices");
      return ColumnsKey{copy_scalars<std::size_t>(*source.column_indices())};
    case wire::SourceKind::RowIndexLeBytes:
      return RowIndexLeBytesKey{source.byte_index()};
    case wire::SourceKind::RowIndexByte:
      return RowIndexByteKey{source.byte_index()};
    case wire::SourceKind::Constant: {
      if (source.constant_value() == nullptr) return wire_error("Constant source missing value");
      const auto words = decode_element(*source.constant_value()).words;
      // The key keeps two of the four words, so the other two must be zero or part of the value
      // would be lost. Words 5, 0, 0, 0 become ConstantKey{5, 0}; words 0, 0, 1, 0 are refused.
      if (words[2] != 0 || words[3] != 0) return wire_error("Constant source wider than u128");
      return ConstantKey{words[0], words[1]};
    }
    case wire::SourceKind::PhaseColumn:
      return PhaseColumnKey{source.column_index()};
    case wire::SourceKind::EmitRank:
      // The side is a plain integer in the bundle, so it is bounded before the cast. This holds
      // only while Response is the last enumerator of EmitSide.
      if (source.side() > std::to_underlying(EmitSide::Response)) return wire_error("unknown EmitSide");
      return EmitRankKey{static_cast<EmitSide>(source.side())};
  }
  return wire_error("unknown SourceKind");
}

Result<Source> decode_source(const wire::SourceEntry& entry, LabelSet& labels) {
  if (entry.source() == nullptr) return wire_error("missing source");
  Source source;
  // The key comes before the label, so a bad source is reported ahead of a label over its limit,
  // and its label is not counted.
  source.key = ZORVEK_TRY(decode_source_key(*entry.source()));
  source.challenge_label = ZORVEK_TRY(labels.insert(entry.challenge_label()));
  return source;
}

Result<PermutationCheckSpec> decode_endpoint_spec(const wire::PermutationCheckSpec& wire_spec, LabelSet& labels) {
  if (wire_spec.sources() == nullptr) return wire_error("missing sources");
  PermutationCheckSpec spec;
  spec.sources = ZORVEK_TRY(
      decode_each(wire_spec.sources(), [&](const wire::SourceEntry* entry) { return decode_source(*entry, labels); }));
  // The flag decides whether there is a selector, because 0 is also a possible selector value. A
  // value without its flag is ignored.
  if (wire_spec.has_selector()) spec.selector = wire_spec.selector();
  if (wire_spec.kind() > wire::BusKind::MAX) return wire_error("unknown BusKind variant");
  // The cast relies on both BusKind enums giving the same number to the same kind.
  spec.kind = static_cast<BusKind>(wire_spec.kind());
  if (wire_spec.has_recv_selector()) {
    // Needs spec.selector to be set already, so the send side must be decoded first.
    if (!spec.selector) return wire_error("paired spec missing send selector");
    spec.recv_selector = wire_spec.recv_selector();
  }
  if (const auto* waiver = wire_spec.clock_waiver_reason()) {
    // Counts bytes, not characters, before anything is copied: 1024 pass and 1025 are refused.
    if (waiver->size() > MAX_CLOCK_WAIVER_BYTES) return wire_error("clock_waiver_reason exceeds 1 KiB");
    spec.clock_waiver = waiver->str();
  }
  // Runs last because it takes the whole spec, including the kind and the waiver set above.
  ZORVEK_TRY(check_bus_clock(spec));
  return spec;
}

}  // namespace

// Counts each distinct text once over the life of the set, however often it is used. An absent
// label returns early and leaves the counts alone.
Result<std::string> LabelSet::insert(const flatbuffers::String* label) {
  if (label == nullptr) return std::string();
  // The length comes from the stored size, not from the terminator, so a label with a NUL inside
  // is kept whole.
  const std::string_view text(label->c_str(), label->size());
  if (text.size() > MAX_LABEL_BYTES) return wire_error("label exceeds 256 bytes");
  // The labels "ab", "ab" and "c" add up to 3 bytes, since the second insertion finds the text
  // already there.
  if (distinct_.insert(text).second) distinct_bytes_ += text.size();
  // A total of exactly 65536 bytes is allowed. Once the total is above that, it stays there, and
  // later calls with a label fail too, even for a known one.
  if (distinct_bytes_ > MAX_DISTINCT_LABEL_BYTES) return wire_error("distinct label bytes exceed 64 KB");
  return std::string(text);
}

std::vector<TowerB256> decode_elements(const WireElements* elements) {
  // The result is dereferenced without a test because the lambda cannot fail, and decode_each
  // fails only when its callback does. If this callback ever gains an error, the signature must
  // change with it.
  return *decode_each(elements, [](const auto* element) -> Result<TowerB256> { return decode_element(*element); });
}

Result<ColumnType> decode_column_type(wire::ColumnType type) {
  // Goes through the lookup rather than a cast, so a code without a known type becomes an error
  // instead of an invalid enum value.
  if (const auto known = column_type_from_code(std::to_underlying(type))) return *known;
  return wire_error("unknown ColumnType");
}

Result<std::vector<ColumnType>> decode_column_types(const flatbuffers::Vector<wire::ColumnType>* types) {
  return decode_each(types, decode_column_type);
}

Result<ConstraintAst> decode_constraint_ast(const wire::ConstraintAst& ast, LabelSet& labels) {
  ConstraintAst decoded;
  if (ast.nodes() == nullptr) return wire_error("missing AST nodes");
  decoded.nodes = ZORVEK_TRY(decode_each(ast.nodes(), decode_node));
  if (ast.roots() == nullptr) return wire_error("missing AST roots");
  decoded.roots = copy_scalars<NodeId>(*ast.roots());
  // Unlike nodes and roots, labels may be absent, which leaves the list empty.
  decoded.labels = ZORVEK_TRY(decode_each(ast.labels(), [&](const auto* label) { return labels.insert(label); }));
  // Must follow all three lists, since it judges the tree as a whole.
  ZORVEK_TRY(check_arena(decoded));
  return decoded;
}

Result<std::vector<BoundaryConstraint>> decode_boundary_constraints(
    const WireTables<wire::BoundaryConstraint>* constraints) {
  return decode_each(constraints, [](const wire::BoundaryConstraint* constraint) -> Result<BoundaryConstraint> {
    // The column and row indices are copied as they stand; only the target can fail here.
    const BoundaryTarget target = ZORVEK_TRY(decode_boundary_target(*constraint));
    return BoundaryConstraint{.target = target, .col_idx = constraint->col_idx(), .row_idx = constraint->row_idx()};
  });
}

Result<std::vector<FixedColumn>> decode_fixed_columns(const WireTables<wire::FixedColumn>* columns) {
  return decode_each(columns, [](const wire::FixedColumn* column) -> Result<FixedColumn> {
    FixedShape shape = ZORVEK_TRY(decode_fixed_shape(*column));
    return FixedColumn{.shape = std::move(shape), .col_idx = column->col_idx()};
  });
}

// The builder keeps its own error until the end, so an undecodable entry wins over an earlier one that it refused.
Result<std::optional<VirtualExpander>> decode_virtual_expander(const wire::VirtualExpander* expander) {
  if (expander == nullptr) return std::nullopt;
  // An absent expander means none, but an expander without an entry list is an error. An empty
  // list goes on to build().
  if (expander->entries() == nullptr) return wire_error("missing expander entries");
  VirtualExpanderBuilder builder;
  for (const wire::ExpansionEntry* entry : *expander->entries()) ZORVEK_TRY(append_entry(builder, *entry));
  return ZORVEK_TRY(builder.build());
}

Result<std::vector<PermutationCheck>> decode_permutation_checks(const WireTables<wire::PermutationCheck>* endpoints,
                                                                LabelSet& labels) {
  return decode_each(endpoints, [&](const wire::PermutationCheck* endpoint) -> Result<PermutationCheck> {
    if (endpoint->bus_id() == nullptr) return wire_error("missing bus_id");
    if (endpoint->spec() == nullptr) return wire_error("missing PermutationCheckSpec");
    PermutationCheckSpec spec = ZORVEK_TRY(decode_endpoint_spec(*endpoint->spec(), labels));
    // The bus id is copied without passing through the LabelSet, so it does not count towards the
    // label limits.
    return PermutationCheck{.bus_id = endpoint->bus_id()->str(), .spec = std::move(spec)};
  });
}

std::vector<InlineKernelHint> decode_inline_chiplet_kernels(const WireTables<wire::InlineChipletKernel>* hints) {
  // As in decode_elements, the callback cannot fail, so the result always holds a value. The
  // indices are copied unchecked.
  return *decode_each(hints, [](const wire::InlineChipletKernel* hint) -> Result<InlineKernelHint> {
    return InlineKernelHint{hint->chiplet_idx(), hint->root_offset(), hint->column_offset()};
  });
}

}  // namespace zorvek
