// Decoders for the parts that the main table and the chiplets have in common. They read a bundle that has passed
// verify_bundle, and enforce what the schema cannot say: that a kind is known and has the fields that it needs. An
// absent list (null) is an empty one, and an absent expander is none.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "bundle_generated.h"
#include "program/program.h"

namespace zorvek {

inline constexpr std::size_t MAX_LABEL_BYTES = 256;
inline constexpr std::size_t MAX_DISTINCT_LABEL_BYTES = 65536;
inline constexpr std::size_t MAX_CLOCK_WAIVER_BYTES = 1024;

template <class Table>
using WireTables = flatbuffers::Vector<flatbuffers::Offset<Table>>;
using WireElements = flatbuffers::Vector<const wire::ElementBytes*>;

inline Failure wire_error(std::string_view message) { return protocol_error("wire", message); }

// Holds the constraint labels and the challenge labels of one bundle to their limits. It views the bundle's bytes.
class LabelSet {
 public:
  // A copy of the label; an absent one is empty.
  Result<std::string> insert(const flatbuffers::String* label);

 private:
  std::set<std::string_view> distinct_;
  std::size_t distinct_bytes_ = 0;
};

// decode(entry) for each entry in order, up to the first failure.
template <class Entry, class Decode>
auto decode_each(const flatbuffers::Vector<Entry>* entries, Decode decode)
    -> Result<std::vector<typename decltype(decode(entries->Get(0)))::value_type>> {
  std::vector<typename decltype(decode(entries->Get(0)))::value_type> decoded;
  if (entries == nullptr) return decoded;
  decoded.reserve(entries->size());
  for (flatbuffers::uoffset_t i = 0; i < entries->size(); ++i) decoded.push_back(ZORVEK_TRY(decode(entries->Get(i))));
  return decoded;
}

std::vector<TowerB256> decode_elements(const WireElements* elements);
Result<ColumnType> decode_column_type(wire::ColumnType type);
Result<std::vector<ColumnType>> decode_column_types(const flatbuffers::Vector<wire::ColumnType>* types);
Result<ConstraintAst> decode_constraint_ast(const wire::ConstraintAst& ast, LabelSet& labels);
Result<std::vector<BoundaryConstraint>> decode_boundary_constraints(
    const WireTables<wire::BoundaryConstraint>* constraints);
Result<std::vector<FixedColumn>> decode_fixed_columns(const WireTables<wire::FixedColumn>* columns);
Result<std::optional<VirtualExpander>> decode_virtual_expander(const wire::VirtualExpander* expander);
Result<std::vector<PermutationCheck>> decode_permutation_checks(const WireTables<wire::PermutationCheck>* endpoints,
                                                                LabelSet& labels);
std::vector<InlineKernelHint> decode_inline_chiplet_kernels(const WireTables<wire::InlineChipletKernel>* hints);

}  // namespace zorvek
