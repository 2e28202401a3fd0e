// The root of a bundle and its chiplet definitions. The order of the steps decides which of several faults a host is
// told about, and it differs between the two.
#include "interface/bundle/decode.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/bits.h"
#include "base/secret.h"
#include "interface/bundle/table_parts.h"
#include "interface/bundle/verify.h"

namespace zorvek {
namespace {

// What every chiplet of one bundle needs: the labels so far, and where the bundle begins.
struct ChipletDecoder {
  // One set serves the whole bundle. `decode_root` hands the same object to the main table's
  // decoders and, through this reference, to chiplets at every depth, so it must outlive the
  // decoder.
  LabelSet& labels;
  // Start of the buffer that the wire accessors are reading, which is the aligned copy when
  // `decode_bundle` had to make one.
  const std::uint8_t* bundle_start = nullptr;
};

// Declared ahead because the two functions call each other: a definition decodes its inline
// chiplets as a list, and the list decodes each definition.
Result<std::vector<ChipletDef>> decode_chiplet_defs(const WireTables<wire::ChipletDef>* chiplets,
                                                    ChipletDecoder& decoder);

// Recurses on inline chiplets, which the structural check has limited to VERIFIER_MAX_DEPTH levels.
Result<ChipletDef> decode_chiplet_def(const wire::ChipletDef& chiplet, ChipletDecoder& decoder) {
  LabelSet& labels = decoder.labels;
  TableDef table;
  // A FlatBuffers table is read in place, so its address lies inside the buffer. The difference
  // from the start is the same whether the bundle is read where it lies or from a copy.
  table.site.bundle_offset = reinterpret_cast<const std::uint8_t*>(&chiplet) - decoder.bundle_start;
  if (chiplet.name() == nullptr) return wire_error("missing chiplet name");
  table.name = chiplet.name()->str();
  table.num_columns = chiplet.num_columns();
  table.column_layout = ZORVEK_TRY(decode_column_types(chiplet.column_layout()));
  table.virtual_column_layout = ZORVEK_TRY(decode_column_types(chiplet.virtual_column_layout()));
  // The tree is dereferenced on the next line, so its absence has to be caught first. The optional
  // lists go to their decoders as pointers instead.
  if (chiplet.constraint_ast() == nullptr) return wire_error("missing chiplet constraint_ast");
  table.constraint_ast = ZORVEK_TRY(decode_constraint_ast(*chiplet.constraint_ast(), labels));
  table.boundary_constraints = ZORVEK_TRY(decode_boundary_constraints(chiplet.boundary_constraints()));
  table.permutation_checks = ZORVEK_TRY(decode_permutation_checks(chiplet.permutation_checks(), labels));
  table.virtual_expander = ZORVEK_TRY(decode_virtual_expander(chiplet.virtual_expander()));
  // Fixed columns come before the inline chiplets here, so a fault in them is reported ahead of
  // one in a nested chiplet. `decode_root` takes them after the chiplets, traces and config.
  table.fixed_columns = ZORVEK_TRY(decode_fixed_columns(chiplet.fixed_columns()));
  table.inline_chiplets = ZORVEK_TRY(decode_chiplet_defs(chiplet.inline_chiplets(), decoder));
  table.inline_chiplet_kernels = decode_inline_chiplet_kernels(chiplet.inline_chiplet_kernels());
  // The inline chiplets have been through this same call by now, so compilation runs from the
  // innermost definitions outwards.
  return compile_chiplet_def(std::move(table));
}

Result<std::vector<ChipletDef>> decode_chiplet_defs(const WireTables<wire::ChipletDef>* chiplets,
                                                    ChipletDecoder& decoder) {
  return decode_each(chiplets, [&](const wire::ChipletDef* chiplet) { return decode_chiplet_def(*chiplet, decoder); });
}

// A bundle's traces are never proved, so they are checked where they lie and no copy is left to wipe.
Result<void> check_trace(const wire::Trace& trace) {
  if (trace.columns() == nullptr) return wire_error("missing trace columns");
  // Zero has no bit set, so this one test refuses it as well.
  if (!std::has_single_bit(trace.num_rows())) return wire_error("trace num_rows must be a non-zero power of two");
  for (const wire::TraceColumn* column : *trace.columns()) {
    const ColumnType type = ZORVEK_TRY(decode_column_type(column->col_type()));
    if (column->data() == nullptr) return wire_error("missing column data");
    const std::span cells(column->data()->data(), column->data()->size());
    // The row count comes from the wire, so a plain product could wrap round to a length that
    // matches. With 2^60 rows of 16-byte elements, 64 bits would wrap to 0 and an empty column
    // would pass; the saturated product stays huge and differs.
    if (cells.size() != saturating_mul(trace.num_rows(), element_size(type))) {
      return wire_error("column byte length mismatch");
    }
    // The length alone does not settle a Bit column, since a byte can hold 0 to 255 and only 0 and
    // 1 are bits.
    if (type == ColumnType::Bit && std::ranges::any_of(cells, [](std::uint8_t cell) { return cell > 1; })) {
      return wire_error("Bit column contains non-binary value");
    }
  }
  return {};
}

Result<void> check_traces(const wire::ProgramBundle& root) {
  if (root.main_trace() == nullptr) return wire_error("missing main_trace");
  ZORVEK_TRY(check_trace(*root.main_trace()));
  // Chiplet traces may be absent, unlike the main trace.
  if (root.chiplet_traces() == nullptr) return {};
  for (const wire::Trace* trace : *root.chiplet_traces()) ZORVEK_TRY(check_trace(*trace));
  return {};
}

Result<ProverConfig> decode_config(const wire::ProverConfig* config) {
  if (config == nullptr) return wire_error("missing config");
  const std::uint32_t log_inv_rate = config->log_inv_rate();
  // Accepts rates 1/2 and 1/4. The refusal is a `ConfigError` carrying the value, not a wire
  // error.
  if (log_inv_rate != 1 && log_inv_rate != 2) return fail(ConfigError::UnsupportedRate{log_inv_rate});
  return ProverConfig{.num_queries = config->num_queries(),
                      .min_security_bits = config->min_security_bits(),
                      .outer_queries = config->outer_queries(),
                      .zero_knowledge = config->zero_knowledge(),
                      .log_inv_rate = log_inv_rate,
                      .fold_arity_log = config->fold_arity_log(),
                      .early_stop_vars = config->early_stop_vars()};
}

// `root` must lie in the buffer that begins at `bundle_start`. That buffer may be a temporary of
// `decode_bundle`, so nothing in the result may point into it.
Result<DecodedBundle> decode_root(const wire::ProgramBundle& root, const std::uint8_t* bundle_start) {
  // Comes first, so that a bundle of another version is reported as such and not as a fault in
  // some field.
  if (root.version() != BUNDLE_WIRE_VERSION) return wire_error("wire format version mismatch");
  if (root.name() == nullptr) return wire_error("bundle missing program name");

  LabelSet labels;
  ChipletDecoder chiplets{labels, bundle_start};
  DecodedBundle bundle;
  Program& program = bundle.program;
  TableDef& table = program.main;
  table.name = root.name()->str();
  table.column_layout = ZORVEK_TRY(decode_column_types(root.column_layout()));
  table.virtual_column_layout = ZORVEK_TRY(decode_column_types(root.virtual_column_layout()));
  // An absent virtual layout means that it equals the committed column layout. The test is on the
  // pointer, so a list that is present but empty does not trigger the fallback. Chiplets have no
  // such fallback.
  if (root.virtual_column_layout() == nullptr) table.virtual_column_layout = table.column_layout;
  if (root.constraint_ast() == nullptr) return wire_error("missing constraint_ast");
  table.constraint_ast = ZORVEK_TRY(decode_constraint_ast(*root.constraint_ast(), labels));
  table.boundary_constraints = ZORVEK_TRY(decode_boundary_constraints(root.boundary_constraints()));
  table.permutation_checks = ZORVEK_TRY(decode_permutation_checks(root.permutation_checks(), labels));
  table.virtual_expander = ZORVEK_TRY(decode_virtual_expander(root.virtual_expander()));
  program.chiplet_defs = ZORVEK_TRY(decode_chiplet_defs(root.chiplet_defs(), chiplets));
  table.inline_chiplets = ZORVEK_TRY(decode_chiplet_defs(root.inline_chiplets(), chiplets));
  table.inline_chiplet_kernels = decode_inline_chiplet_kernels(root.inline_chiplet_kernels());
  program.public_inputs = decode_elements(root.public_inputs());
  program.num_rows = root.num_rows();
  if (!std::has_single_bit(program.num_rows)) return wire_error("num_rows must be a non-zero power of two");
  // This only passes or fails: no trace data enters `bundle`.
  ZORVEK_TRY(check_traces(root));
  bundle.config = ZORVEK_TRY(decode_config(root.config()));
  table.fixed_columns = ZORVEK_TRY(decode_fixed_columns(root.fixed_columns()));
  table.num_columns = root.num_columns();
  program.num_public_inputs = root.num_public_inputs();
  return bundle;
}

}  // namespace

Result<DecodedBundle> decode_bundle(std::span<const std::uint8_t> bytes) {
  // Has to precede every accessor, because they follow the offsets in the buffer without checking
  // them.
  if (!verify_bundle(bytes, bundle_verifier_options(bytes.size()))) return wire_error("invalid FlatBuffer");
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(std::uint64_t) == 0) {
    return decode_root(*wire::GetProgramBundle(bytes.data()), bytes.data());
  }
  // The accessors dereference typed pointers. The copy may hold a witness, so it is wiped.
  SecretVector<std::uint64_t> aligned(div_ceil(bytes.size(), sizeof(std::uint64_t)));
  // The storage is rounded up to whole words: 13 bytes take two words, and the last three of those
  // 16 bytes are not part of the bundle.
  std::ranges::copy(bytes, reinterpret_cast<std::uint8_t*>(aligned.data()));
  const auto* start = reinterpret_cast<const std::uint8_t*>(aligned.data());
  // Offsets are measured from the copy, matching the tables being read. The result is complete
  // before `aligned` is destroyed.
  return decode_root(*wire::GetProgramBundle(start), start);
}

}  // namespace zorvek
