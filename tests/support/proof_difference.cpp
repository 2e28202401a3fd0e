/*
 * Compares two serialized proofs by flattening them into lists of paths and values and finding the
 * first mismatch. A buffer is copied and verified before Flattener walks it, guided by the
 * schema's reflection tables, so the place a writer chose for a table or list does not matter.
 * Presence and length lines precede the contents they govern, which keeps the two lists in step
 * until they differ.
 */
#include "support/proof_difference.h"

#include <algorithm>
#include <vector>

#include "base/bits.h"
#include "base/text.h"
#include "flatbuffers/minireflect.h"
#include "proof_generated.h"

namespace zorvek::test {
namespace {

using Bytes = std::span<const std::uint8_t>;

// One line for each list's length and each value, in the schema's order.
struct Line {
  std::string path, value;
};

class Flattener {
 public:
  explicit Flattener(const std::uint8_t* buffer) { table("", follow(buffer), *wire::ProofTypeTable()); }

  std::vector<Line> lines;

 private:
  // A FlatBuffers offset counts from its own position: a 12 stored at address a leads to a + 12.
  static const std::uint8_t* follow(const std::uint8_t* offset) {
    return offset + load_unaligned<std::uint32_t>(offset);
  }

  void table(const std::string& prefix, const std::uint8_t* at, const flatbuffers::TypeTable& type) {
    for (std::size_t index = 0; index < type.num_elems; ++index) {
      const std::string path = prefix + type.names[index];
      const flatbuffers::TypeCode code = type.type_codes[index];
      const flatbuffers::TypeTable* inner = code.sequence_ref < 0 ? nullptr : type.type_refs[code.sequence_ref]();
      const std::size_t size = flatbuffers::InlineSize(static_cast<flatbuffers::ElementaryType>(code.base_type), inner);
      const std::uint8_t* field = reinterpret_cast<const flatbuffers::Table*>(at)->GetAddressOf(
          flatbuffers::FieldIndexToOffset(static_cast<flatbuffers::voffset_t>(index)));
      // The address is null when the writer left the field out, so an omitted default differs from
      // the same value written explicitly.
      lines.push_back({path, field == nullptr ? "absent" : "present"});
      if (field == nullptr) continue;
      if (code.is_repeating != 0) {
        list(path, follow(field), size, inner);
      } else {
        require_aligned(path, field, size);
        value(path, field, size, inner);
      }
    }
  }

  void list(const std::string& path, const std::uint8_t* at, std::size_t size, const flatbuffers::TypeTable* type) {
    const std::size_t count = load_unaligned<std::uint32_t>(at);
    lines.push_back({path, fill("length {}", count)});
    if (count != 0) require_aligned(path, at + 4, size);
    // The elements follow the four bytes of the length. With a size of 32, element 2 begins at
    // byte 68.
    for (std::size_t i = 0; i < count; ++i) value(fill("{}[{}]", path, i), at + 4 + i * size, size, type);
  }

  void value(const std::string& path, const std::uint8_t* at, std::size_t size, const flatbuffers::TypeTable* type) {
    // A table is held as an offset, which must be followed; anything else is inline and compared
    // as raw bytes.
    if (type != nullptr && type->st == flatbuffers::ST_TABLE) return table(path + ".", follow(at), *type);
    lines.push_back({path, to_hex({at, size})});
  }

  // Overwrites the last line, so it must run right after the presence or length line of the same
  // path is pushed.
  void require_aligned(const std::string& path, const std::uint8_t* at, std::size_t size) {
    if (reinterpret_cast<std::uintptr_t>(at) % std::min<std::size_t>(size, 8) != 0) lines.back() = {path, "misaligned"};
  }
};

// No lines for a malformed proof.
std::vector<Line> flatten(Bytes proof) {
  const std::vector<std::uint8_t> aligned(proof.begin(), proof.end());
  flatbuffers::Verifier verifier(aligned.data(), aligned.size());
  // The size test comes first, since a shorter buffer cannot hold even the root offset.
  if (aligned.size() < 4 || !wire::VerifyProofBuffer(verifier)) return {};
  return Flattener(aligned.data()).lines;
}

}  // namespace

std::string proof_difference(Bytes proof, Bytes expected) {
  const std::vector<Line> got = flatten(proof);
  const std::vector<Line> wanted = flatten(expected);
  // A verified proof gives at least the presence line of its first field, so an empty list means
  // that verification failed.
  if (got.empty()) return "the proof is malformed";
  if (wanted.empty()) return "the expected proof is malformed";
  // Presence and lengths come before contents, so the paths agree up to the first difference.
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].value != wanted[i].value) return fill("{}: {}, expected {}", got[i].path, got[i].value, wanted[i].value);
  }
  return "";
}

}  // namespace zorvek::test
