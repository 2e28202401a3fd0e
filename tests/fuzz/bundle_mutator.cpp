/*
 * Mutates an input by decoding it into a program and configuration, changing these as typed values
 * and writing them back. The overloads of change walk down the structure at random: containers and
 * variants pick a part, and leaves such as numbers and enums get a new value. After many changes a
 * dependent field is brought back in line with odds of its own, so that both consistent and
 * inconsistent programs come out. Inputs that do not decode, and results that cannot be written or
 * do not fit, go to libFuzzer's byte mutation.
 */
#include "fuzz/bundle_mutator.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "base/bits.h"
#include "base/check.h"
#include "interface/bundle/decode.h"
#include "support/bundle_writer.h"
#include "support/random.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace zorvek::test {
namespace {

// Each `change` makes one change, somewhere inside its argument.
class Mutator {
 public:
  explicit Mutator(unsigned seed) : random_(seed) {}

  bool one_in(std::size_t n) { return random_.below(n) == 0; }

  void change(DecodedBundle& bundle) {
    Program& program = bundle.program;
    if (one_in(6)) return change(bundle.config);
    if (one_in(12)) {
      // Mostly at most 2^10 rows; one time in four the exponent goes up to 63.
      program.num_rows = pow2(random_.below(one_in(4) ? 64 : 11));
    } else if (one_in(30)) {
      program.chiplet_defs.push_back(program.main);
    } else if (one_in(20)) {
      change(program.public_inputs);
      // One time in eight the stored count is left as it was and may disagree with the list.
      if (!one_in(8)) program.num_public_inputs = program.public_inputs.size();
    } else {
      // A part listed twice is drawn twice as often, here main with two chances in three. The same
      // device recurs below.
      change_one(program.main, program.main, program.chiplet_defs);
    }
  }

 private:
  template <class... Parts>
  void change_one(Parts&... parts) {
    // The part that meets a countdown of zero is changed. With three parts and a draw of 1 the
    // countdown reads 1, 0 and then the largest size_t, so wrapping past zero cannot select a
    // second part.
    std::size_t countdown = random_.below(sizeof...(parts));
    ((countdown-- == 0 ? change(parts) : void()), ...);
  }

  template <std::unsigned_integral T>
  void change(T& number) {
    const std::uint64_t power = pow2(random_.below(one_in(2) ? 32 : 64));
    const std::uint64_t choices[] = {number + 1U,       number - 1U,       number * 2U, random_.below(4),
                                     random_.below(10), random_.below(70), power,       power - 1};
    // The cast cuts the choice down to T: zero minus one becomes the largest value of T, and 2^40
    // becomes 0 in 32 bits.
    number = static_cast<T>(choices[random_.below(std::size(choices))]);
  }
  void change(bool& flag) { flag = !flag; }
  // The bounds of these enum draws are literals, so an enumerator added at the end is not drawn
  // until its bound grows.
  void change(ColumnType& type) { type = static_cast<ColumnType>(random_.below(6)); }
  void change(BusKind& kind) { kind = static_cast<BusKind>(random_.below(2)); }
  void change(EmitSide& side) { side = static_cast<EmitSide>(random_.below(2)); }
  void change(ExpansionKind& kind) { kind = static_cast<ExpansionKind>(random_.below(5)); }
  // The lowest word is chosen 13 times in 16, 3/4 outright and 1/4 of the remaining quarter, so
  // small values mostly stay small.
  void change(TowerB256& value) { change(value.words[one_in(4) ? random_.below(4) : 0]); }
  void change(std::string& text) { text.assign(random_.below(2), static_cast<char>('a' + random_.below(3))); }

  template <class T>
  void change(std::optional<T>& value) {
    if (value && one_in(4)) return value.reset();
    change(value ? *value : value.emplace());
  }

  template <class T>
  void change(std::vector<T>& list) {
    // An empty list must be handled first, since the draw of a position below needs at least one
    // element.
    if (list.empty() || one_in(10)) return change(list.emplace_back());
    const std::size_t at = random_.below(list.size());
    if (one_in(20)) return list.clear();
    // The size test limits this growth to 199 + 69 = 268 elements. T(list[at]) is a copy,
    // independent of the storage that resize may replace.
    if (one_in(20) && list.size() < 200) return list.resize(list.size() + random_.below(70), T(list[at]));
    if (one_in(8)) return static_cast<void>(list.erase(list.begin() + at));
    change(one_in(6) ? list.emplace_back(T(list[at])) : list[at]);
  }

  template <class... Kinds>
  void change(std::variant<Kinds...>& value) {
    const std::variant<Kinds...> fresh[] = {Kinds{}...};
    // The value is changed further even after a switch of kind, so a fresh kind seldom keeps its
    // defaults.
    if (one_in(3)) value = fresh[random_.below(sizeof...(Kinds))];
    std::visit([this](auto& kind) { this->change(kind); }, value);
  }

  void change(CellNode& node) { change_one(node.col_index, node.next_row); }
  void change(ConstNode& node) { change(node.value); }
  void change(AddNode& node) { change_one(node.left, node.right); }
  void change(MulNode& node) { change_one(node.left, node.right); }
  void change(ScaleNode& node) { change_one(node.child, node.scalar); }
  void change(SumNode& node) { change(node.children); }
  void change(ConstraintAst& ast) {
    if (ast.roots.empty() || !one_in(4)) return change_one(ast.nodes, ast.nodes, ast.roots);
    NodeId& root = ast.roots[random_.below(ast.roots.size())];
    // The draw can equal nodes.size(), an id that no node has yet at this point.
    const auto other = static_cast<NodeId>(random_.below(ast.nodes.size() + 1));
    // Half of the products square the root, which doubles the degree of a constraint in one step.
    root = one_in(2) ? ast.mul(root, one_in(2) ? root : other) : ast.add(root, other);
  }

  void change(PublicInputTarget& target) { change(target.public_input_idx); }
  void change(ConstantTarget& target) { change(target.constant_value); }
  void change(BoundaryConstraint& boundary) { change_one(boundary.target, boundary.col_idx, boundary.row_idx); }

  void change(FirstRowShape&) {}
  void change(LastRowShape&) {}
  void change(CustomShape& shape) { shape.custom_bits.resize(random_.below(12), one_in(2)); }
  void change(PeriodicShape& shape) {
    change_one(shape.values, shape.period);
    if (one_in(2)) shape.period = shape.values.size();
  }
  void change(SparseEntry& entry) { change_one(entry.row, entry.value); }
  void change(SparseShape& shape) { change(shape.entries); }
  void change(DenseShape& shape) { one_in(2) ? change(shape.values) : shape.values.resize(pow2(random_.below(7))); }
  void change(Segment& segment) {
    change_one(segment.values, segment.stride, segment.count, segment.origin);
    if (one_in(2)) segment.stride = segment.values.size();
  }
  void change(SegmentsShape& shape) { change(shape.segments); }
  void change(FixedColumn& column) { change_one(column.shape, column.shape, column.col_idx); }

  void change(ColumnKey& key) { change(key.column_index); }
  void change(ColumnsKey& key) { change(key.column_indices); }
  void change(RowIndexLeBytesKey& key) { change(key.byte_count); }
  void change(ConstantKey& key) { change_one(key.low, key.high); }
  void change(RowIndexByteKey& key) { change(key.byte_index); }
  void change(PhaseColumnKey& key) { change(key.column_index); }
  void change(EmitRankKey& key) { change(key.side); }
  void change(Source& source) { change(source.key); }
  void change(PermutationCheck& endpoint) {
    PermutationCheckSpec& spec = endpoint.spec;
    change_one(endpoint.bus_id, spec.selector, spec.recv_selector, spec.sources, spec.sources, spec.kind);
    // The waiver is derived anew from the changed spec: only a permutation bus without a clock
    // among its sources carries one.
    spec.clock_waiver.reset();
    if (spec.kind == BusKind::Permutation && std::ranges::none_of(spec.sources, &Source::is_clock)) {
      spec.clock_waiver = "see the constraint that makes the rows unique";
    }
  }

  void change(ExpansionEntry& entry) { change_one(entry.kind, entry.storage, entry.count, entry.phy_col_start); }
  void change(VirtualExpander& expander) {
    using enum ExpansionKind;
    // An expander is not edited in place: its entries are changed as a list and replayed through
    // the builder, where control bits and reuses take no storage type. If the builder rejects
    // them, value_or keeps the old expander.
    std::vector<ExpansionEntry> entries = expander.entry_list();
    change(entries);
    VirtualExpanderBuilder builder;
    for (const auto& [kind, storage, count, start] : entries) {
      if (kind == ExpandBits) builder.expand_bits(count, storage);
      if (kind == PassThrough) builder.pass_through(count, storage);
      if (kind == ControlBits) builder.control_bits(count);
      if (kind == ReusePassThrough) builder.reuse_pass_through(start, count);
      if (kind == ReuseExpandBits) builder.reuse_expand_bits(start, count);
    }
    expander = builder.build().value_or(expander);
  }

  void change(InlineKernelHint& hint) { change_one(hint.chiplet_idx, hint.root_offset, hint.column_offset); }

  void change(TableDef& table) {
    if (one_in(40)) {
      table = {};
    } else if (one_in(3)) {
      change_one(table.column_layout, table.virtual_expander, table.virtual_expander, table.virtual_column_layout);
      if (!one_in(5)) match_widths(table);
    } else if (one_in(10)) {
      change_one(table.num_columns, table.inline_chiplets, table.inline_chiplet_kernels);
    } else {
      change_one(table.constraint_ast, table.boundary_constraints, table.fixed_columns, table.permutation_checks);
    }
  }

  // Without an expander the virtual layout is the physical one. With one, both layouts follow from
  // its entries: three pass-through cells of B8 add three physical B8 columns, while a reuse adds
  // none because it reads columns already there.
  static void match_widths(TableDef& table) {
    if (const auto& expander = table.virtual_expander; !expander) {
      // Entry counts can be mutated to huge numbers, so the width is tested before any layout of
      // that size is built.
      table.virtual_column_layout = table.column_layout;
    } else if (expander->virtual_width() <= 4096) {
      table.virtual_column_layout = expander->virtual_types();
      table.column_layout.clear();
      for (const ExpansionEntry& entry : expander->entry_list()) {
        if (!entry.is_reuse()) table.column_layout.insert(table.column_layout.end(), entry.count, entry.storage);
      }
    }
    table.num_columns = table.virtual_column_layout.size();
  }

  void change(ProverConfig& config) {
    change_one(config.num_queries, config.min_security_bits, config.outer_queries, config.zero_knowledge,
               config.log_inv_rate, config.fold_arity_log, config.early_stop_vars);
  }

  Random random_;
};

}  // namespace

std::size_t mutate_bundle(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
  Mutator mutator(seed);
  Result<DecodedBundle> bundle = decode_bundle({data, size});
  if (!bundle || mutator.one_in(6)) return LLVMFuzzerMutate(data, size, max_size);
  if (mutator.one_in(10)) {
    // Only the trailer changes here. Its length is fixed, so the size returned by libFuzzer is not
    // used.
    LLVMFuzzerMutate(data + size - TRAILER_BYTES, TRAILER_BYTES, TRAILER_BYTES);
    return size;
  }

  // At least one change is made, and 1.5 on average.
  do mutator.change(*bundle);
  while (mutator.one_in(3));
  std::vector<std::uint8_t> bytes;
  try {
    bytes = write_bundle(bundle->program, bundle->config);
  } catch (const CheckFailure&) {  // a number has outgrown its field
    return LLVMFuzzerMutate(data, size, max_size);
  }
  // The trailer is taken from data before the copy below overwrites it. Other bytes that followed
  // the old bundle are dropped.
  bytes.insert(bytes.end(), data + size - TRAILER_BYTES, data + size);
  // The buffer holds only max_size bytes, so the length is tested before the copy, while data is
  // still the unchanged input.
  if (bytes.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::ranges::copy(bytes, data);
  return bytes.size();
}

}  // namespace zorvek::test
