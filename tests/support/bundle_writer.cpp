/*
 * Serialises a program and its prover configuration into one FlatBuffers buffer. finish walks the
 * main table, the chiplet definitions and the public inputs through overloaded write methods; list
 * picks the overload by item type and recurses into nested tables. The methods append to the
 * shared builder fbb_ and hand back offsets, which the parent stores later. FlatBuffers cannot
 * build one table or vector inside another, so children must be complete before their parent
 * begins, and the root is opened last.
 */
#include "support/bundle_writer.h"

#include <bit>
#include <utility>

#include "base/check.h"
#include "base/overloaded.h"
#include "bundle_generated.h"
#include "interface/bundle/decode.h"
#include "zorvek.h"

namespace zorvek::test {
namespace {

using flatbuffers::Offset;

// Wide values are narrowed here with a check, so 2^32 fails instead of wrapping to 0 and naming
// another column or count.
std::uint32_t u32(std::uint64_t value) {
  ZORVEK_CHECK(std::in_range<std::uint32_t>(value), "a value does not fit its 32-bit field in the bundle");
  return static_cast<std::uint32_t>(value);
}

// The bytes go out as they lie in memory; bit_cast compiles only while the two types have the same
// size and are trivially copyable.
wire::ElementBytes element(const TowerB256& value) { return std::bit_cast<wire::ElementBytes>(value); }

template <class T, class Convert>
auto convert_each(const std::vector<T>& items, Convert convert) {
  std::vector<decltype(convert(items[0]))> converted;
  converted.reserve(items.size());
  for (const T& item : items) converted.push_back(convert(item));
  return converted;
}

// A table's children are written before the table is opened: every builder below is made last.
class BundleWriter {
 public:
  std::vector<std::uint8_t> finish(const Program& program, const ProverConfig& config);

 private:
  template <class Table>
  using List = Offset<flatbuffers::Vector<Offset<Table>>>;

  // The fields that the root and a chiplet definition share.
  struct TableParts {
    Offset<flatbuffers::String> name;
    std::uint32_t num_columns;
    Offset<flatbuffers::Vector<wire::ColumnType>> column_layout, virtual_column_layout;
    // Null when the table has no expander; FlatBuffers then leaves the field out.
    Offset<wire::VirtualExpander> virtual_expander;
    Offset<wire::ConstraintAst> constraint_ast;
    List<wire::BoundaryConstraint> boundary_constraints;
    List<wire::FixedColumn> fixed_columns;
    List<wire::PermutationCheck> permutation_checks;
    List<wire::ChipletDef> inline_chiplets;
    List<wire::InlineChipletKernel> inline_chiplet_kernels;

    // The two generated builders are separate types with the same add methods, hence the template.
    // It adds finished offsets and one scalar, so it may run while the table is open.
    template <class Builder>
    void add_to(Builder& builder) const {
      builder.add_name(name);
      builder.add_num_columns(num_columns);
      builder.add_column_layout(column_layout);
      builder.add_virtual_column_layout(virtual_column_layout);
      builder.add_virtual_expander(virtual_expander);
      builder.add_constraint_ast(constraint_ast);
      builder.add_boundary_constraints(boundary_constraints);
      builder.add_fixed_columns(fixed_columns);
      builder.add_permutation_checks(permutation_checks);
      builder.add_inline_chiplets(inline_chiplets);
      builder.add_inline_chiplet_kernels(inline_chiplet_kernels);
    }
  };

  // convert_each finishes first, so the items' own strings, vectors and tables are in the buffer
  // before this vector of offsets begins. For a TableDef the call recurses through table_parts
  // into nested inline chiplets.
  template <class T>
  auto list(const std::vector<T>& items) {
    return fbb_.CreateVector(convert_each(items, [this](const T& item) { return write(item); }));
  }

  Offset<flatbuffers::Vector<const wire::ElementBytes*>> elements(const std::vector<TowerB256>& values) {
    return fbb_.CreateVectorOfStructs(convert_each(values, element));
  }

  Offset<flatbuffers::Vector<wire::ColumnType>> layout(const std::vector<ColumnType>& types) {
    return fbb_.CreateVector(convert_each(types, [](ColumnType type) { return static_cast<wire::ColumnType>(type); }));
  }

  // Writes a table's children and returns their offsets without opening the table itself, so that
  // finish can write further children before the root.
  TableParts table_parts(const TableDef& table) {
    // A chiplet's types may come from its expander, as many as it likes; no bundle could spell out more than this.
    ZORVEK_CHECK(table.virtual_width() <= ZORVEK_MAX_BUNDLE_BYTES, "a virtual layout does not fit in a bundle");
    const ConstraintAst& ast = table.constraint_ast;
    // Nodes keep their positions in the vector. Roots and child references are node indices and
    // are copied unchanged, so reordering or dropping a node here would redirect them.
    const auto nodes = list(ast.nodes);
    const auto roots = fbb_.CreateVector(ast.roots);
    const auto labels = list(ast.labels);
    return {fbb_.CreateString(table.name),
            u32(table.num_columns),
            layout(table.column_layout),
            layout(table.virtual_types()),
            table.virtual_expander ? wire::CreateVirtualExpander(fbb_, list(table.virtual_expander->entry_list())) : 0,
            wire::CreateConstraintAst(fbb_, nodes, roots, labels),
            list(table.boundary_constraints),
            list(table.fixed_columns),
            list(table.permutation_checks),
            list(table.inline_chiplets),
            list(table.inline_chiplet_kernels)};
  }

  Offset<wire::ChipletDef> write(const TableDef& table) {
    // Must come before the builder: constructing ChipletDefBuilder opens the table, and from then
    // on no string, vector or nested chiplet may be written.
    const TableParts parts = table_parts(table);
    wire::ChipletDefBuilder chiplet(fbb_);
    parts.add_to(chiplet);
    return chiplet.Finish();
  }

  Offset<flatbuffers::String> write(const std::string& label) { return fbb_.CreateString(label); }

  // The arguments are positional: tag, column, next-row flag, constant, left, right, children,
  // scalar. Fields that a node kind does not use get zero, false or null, or are left to their
  // defaults; an addition of nodes 3 and 5, for example, passes a null constant, then 3 and 5.
  Offset<wire::AstNode> write(const AstNode& node) {
    using enum wire::AstNodeTag;
    return std::visit(
        Overloaded{[&](const CellNode& n) { return wire::CreateAstNode(fbb_, Cell, u32(n.col_index), n.next_row); },
                   [&](const ConstNode& n) {
                     // A local is needed because the struct is passed by address; its bytes are
                     // copied into the table during the call.
                     const auto value = element(n.value);
                     return wire::CreateAstNode(fbb_, Const, 0, false, &value);
                   },
                   [&](const AddNode& n) { return wire::CreateAstNode(fbb_, Add, 0, false, nullptr, n.left, n.right); },
                   [&](const MulNode& n) { return wire::CreateAstNode(fbb_, Mul, 0, false, nullptr, n.left, n.right); },
                   [&](const SumNode& n) {
                     return wire::CreateAstNodeDirect(fbb_, Sum, 0, false, nullptr, 0, 0, &n.children);
                   },
                   [&](const ScaleNode& n) {
                     const auto scalar = element(n.scalar);
                     return wire::CreateAstNode(fbb_, Scale, 0, false, nullptr, n.child, 0, 0, &scalar);
                   }},
        node);
  }

  Offset<wire::ExpansionEntry> write(const ExpansionEntry& entry) {
    // The start column is written just for an entry that reuses columns. For others 0 goes out,
    // and phy_col_start is neither read nor range-checked.
    return wire::CreateExpansionEntry(fbb_, static_cast<wire::ExpansionKind>(entry.kind), u32(entry.count),
                                      static_cast<wire::ColumnType>(entry.storage),
                                      entry.is_reuse() ? u32(entry.phy_col_start) : 0);
  }

  Offset<wire::BoundaryConstraint> write(const BoundaryConstraint& boundary) {
    // A public input target stores an index and no value; a constant target stores a value and
    // index 0. The kind tells a reader which of the two counts.
    if (const auto* input = std::get_if<PublicInputTarget>(&boundary.target)) {
      return wire::CreateBoundaryConstraint(fbb_, u32(boundary.col_idx), boundary.row_idx,
                                            wire::BoundaryTargetKind::PublicInput, u32(input->public_input_idx));
    }
    const auto value = element(std::get<ConstantTarget>(boundary.target).constant_value);
    return wire::CreateBoundaryConstraint(fbb_, u32(boundary.col_idx), boundary.row_idx,
                                          wire::BoundaryTargetKind::Constant, 0, &value);
  }

  Offset<wire::Segment> write(const Segment& segment) {
    return wire::CreateSegment(fbb_, segment.stride, segment.count, segment.origin, elements(segment.values));
  }

  Offset<wire::FixedColumn> write(const FixedColumn& column) {
    // Opening is delayed into a lambda because shapes differ in what they must write first: a
    // branch creates its vectors, calls open, then adds the offsets. The builder is returned with
    // its table still open, and the Finish after the visit closes it.
    const auto open = [&] {
      wire::FixedColumnBuilder fixed(fbb_);
      fixed.add_col_idx(u32(column.col_idx));
      fixed.add_kind(static_cast<wire::FixedShapeKind>(kind_of(column.shape)));
      return fixed;
    };
    return std::visit(
               Overloaded{[&](const FirstRowShape&) { return open(); }, [&](const LastRowShape&) { return open(); },
                          [&](const CustomShape& shape) {
                            const auto bits = fbb_.CreateVector(shape.custom_bits);
                            auto fixed = open();
                            fixed.add_custom_bits(bits);
                            return fixed;
                          },
                          [&](const PeriodicShape& shape) {
                            const auto values = elements(shape.values);
                            auto fixed = open();
                            fixed.add_period(u32(shape.period));
                            fixed.add_values(values);
                            return fixed;
                          },
                          [&](const SparseShape& shape) {
                            fbb_.Align(8);  // the builder does not align an empty vector
                            // Rows and values are split into parallel vectors: entry i has its row
                            // at index i of one and its value at index i of the other, in the
                            // order given, with no sorting or merging of duplicates.
                            const auto rows =
                                fbb_.CreateVector(convert_each(shape.entries, [](auto& e) { return e.row; }));
                            const auto values = elements(convert_each(shape.entries, [](auto& e) { return e.value; }));
                            auto fixed = open();
                            fixed.add_sparse_rows(rows);
                            fixed.add_sparse_values(values);
                            return fixed;
                          },
                          [&](const DenseShape& shape) {
                            const auto values = elements(shape.values);
                            auto fixed = open();
                            fixed.add_values(values);
                            return fixed;
                          },
                          [&](const CadenceShape& shape) {
                            const auto values = elements(shape.values);
                            auto fixed = open();
                            fixed.add_stride(shape.stride);
                            fixed.add_count(shape.count);
                            fixed.add_origin(shape.origin);
                            fixed.add_values(values);
                            return fixed;
                          },
                          [&](const SegmentsShape& shape) {
                            const auto segments = list(shape.segments);
                            auto fixed = open();
                            fixed.add_segments(segments);
                            return fixed;
                          }},
               column.shape)
        .Finish();
  }

  Offset<wire::Source> write(const SourceKey& key) {
    using enum wire::SourceKind;
    // Positional again: kind, column, columns, byte number, value, side. The byte count and the
    // byte index share one field, and the kind tells them apart.
    return std::visit(
        Overloaded{
            [&](const ColumnKey& k) { return wire::CreateSource(fbb_, Column, u32(k.column_index)); },
            [&](const ColumnsKey& k) {
              return wire::CreateSource(fbb_, Columns, 0, fbb_.CreateVector(convert_each(k.column_indices, u32)));
            },
            [&](const RowIndexLeBytesKey& k) {
              return wire::CreateSource(fbb_, RowIndexLeBytes, 0, 0, u32(k.byte_count));
            },
            [&](const RowIndexByteKey& k) { return wire::CreateSource(fbb_, RowIndexByte, 0, 0, u32(k.byte_index)); },
            [&](const ConstantKey& k) {
              const auto value = element(k.value());
              return wire::CreateSource(fbb_, Constant, 0, 0, 0, &value);
            },
            [&](const PhaseColumnKey& k) { return wire::CreateSource(fbb_, PhaseColumn, u32(k.column_index)); },
            [&](const EmitRankKey& k) {
              return wire::CreateSource(fbb_, EmitRank, 0, 0, 0, nullptr, std::to_underlying(k.side));
            }},
        key);
  }

  Offset<wire::SourceEntry> write(const Source& source) {
    const auto key = write(source.key);
    return wire::CreateSourceEntry(fbb_, key, write(source.challenge_label));
  }

  Offset<wire::PermutationCheck> write(const PermutationCheck& endpoint) {
    const PermutationCheckSpec& spec = endpoint.spec;
    const auto sources = list(spec.sources);
    const auto waiver = spec.clock_waiver ? write(*spec.clock_waiver) : 0;
    // An optional selector takes two fields, since 0 is also a possible selector: selector 0 is
    // written as 0 with true, no selector as 0 with false. recv_selector works the same way.
    const auto wire_spec = wire::CreatePermutationCheckSpec(
        fbb_, static_cast<wire::BusKind>(spec.kind), sources, u32(spec.selector.value_or(0)), spec.selector.has_value(),
        waiver, u32(spec.recv_selector.value_or(0)), spec.recv_selector.has_value());
    return wire::CreatePermutationCheck(fbb_, write(endpoint.bus_id), wire_spec);
  }

  Offset<wire::InlineChipletKernel> write(const InlineKernelHint& hint) {
    return wire::CreateInlineChipletKernel(fbb_, u32(hint.chiplet_idx), u32(hint.root_offset), u32(hint.column_offset));
  }

  // Holds one bundle. The offsets returned by the write methods mean something only inside this
  // builder, and finish ends it, so a writer serves for one call.
  flatbuffers::FlatBufferBuilder fbb_;
};

std::vector<std::uint8_t> BundleWriter::finish(const Program& program, const ProverConfig& config) {
  const auto parts = table_parts(program.main);
  const auto chiplet_defs = list(program.chiplet_defs);
  const auto public_inputs = elements(program.public_inputs);
  const auto main_trace = wire::CreateTrace(fbb_, fbb_.CreateVector(std::vector<Offset<wire::TraceColumn>>()), 1);
  const auto wire_config = wire::CreateProverConfig(
      fbb_, u32(config.num_queries), u32(config.min_security_bits), u32(config.outer_queries), config.zero_knowledge,
      u32(config.log_inv_rate), u32(config.fold_arity_log), u32(config.early_stop_vars));
  // Opens the root. From here to root.Finish() only scalars and finished offsets may be added; a
  // new child needs its line above this one.
  wire::ProgramBundleBuilder root(fbb_);
  parts.add_to(root);
  root.add_version(BUNDLE_WIRE_VERSION);
  // The declared count and the list of values are written independently and not compared, so a
  // test can make them disagree.
  root.add_num_public_inputs(u32(program.num_public_inputs));
  root.add_chiplet_defs(chiplet_defs);
  root.add_num_rows(program.num_rows);
  root.add_public_inputs(public_inputs);
  root.add_main_trace(main_trace);
  root.add_config(wire_config);
  fbb_.Finish(root.Finish());
  // The bytes are copied out because the buffer belongs to fbb_ and goes away with the writer.
  // GetBufferPointer may be used only after Finish.
  return {fbb_.GetBufferPointer(), fbb_.GetBufferPointer() + fbb_.GetSize()};
}

}  // namespace

std::vector<std::uint8_t> write_bundle(const Program& program, const ProverConfig& config) {
  return BundleWriter().finish(program, config);
}

}  // namespace zorvek::test
