// One walk over flatc's description of the schema, depth first and in slot order. The runtime's own verifier will not
// do: it has no apparent size, takes bad UTF-8 and misaligned u64 vectors, and refuses an offset of 0.
//
// Positions are 64-bit sums of a few 32-bit words and small multiples of them, so none overflows.
#include "interface/bundle/verify.h"

#include <algorithm>

#include "base/bits.h"
#include "base/check.h"
#include "bundle_generated.h"

namespace zorvek {
namespace {

constexpr std::size_t OFFSET_BYTES = 4;
// A vtable opens with two 16-bit numbers, its own size and the size of the table, so the slot of
// field 0 is at byte 4.
constexpr std::size_t FIRST_SLOT = 4;

// A value as it sits in a table or a vector.
struct ValueType {
  // Inline values sit in place. A String or a Table is represented by a 32-bit offset, and size
  // and alignment are then those of the offset.
  enum class Kind { Inline, String, Table };
  Kind kind;
  std::size_t size, alignment;
  const flatbuffers::TypeTable* table = nullptr;
};

// Needs the owner as well as the code, because sequence_ref is an index into the owner's
// type_refs.
ValueType value_type(const flatbuffers::TypeTable& owner, flatbuffers::TypeCode code) {
  using enum ValueType::Kind;
  switch (code.base_type) {
    case flatbuffers::ET_BOOL:
    case flatbuffers::ET_UCHAR:
      return {Inline, 1, 1};
    case flatbuffers::ET_UINT:
      return {Inline, 4, 4};
    case flatbuffers::ET_ULONG:
      return {Inline, 8, 8};
    case flatbuffers::ET_STRING:
      return {String, OFFSET_BYTES, OFFSET_BYTES};
    case flatbuffers::ET_SEQUENCE: {
      const flatbuffers::TypeTable* type = owner.type_refs[code.sequence_ref]();
      if (type->st == flatbuffers::ST_TABLE) return {Table, OFFSET_BYTES, OFFSET_BYTES, type};
      // An element has alignment 1, so it may start at any position.
      if (type == wire::ElementBytesTypeTable()) return {Inline, sizeof(wire::ElementBytes), 1};
      break;
    }
    default:
      break;
  }
  // The schema is compiled in, so no bundle can lead here by its content. A new field type in the
  // schema needs a case above.
  fail_check("the bundle schema uses a type that its check does not know");
}

// Shortest forms only, no surrogate, nothing above U+10FFFF.
bool is_utf8(std::span<const std::uint8_t> text) {
  // Indexed by sequence length. The bytes C0 80 decode to 0, which is below 0x80, the least for
  // length 2, and so are refused.
  constexpr std::uint32_t LEAST_CODE_POINT[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t lead = text[i++];
    if (lead < 0x80) continue;
    // The leading ones of the first byte give the length; a single one marks a stray continuation
    // byte. For E2 82 AC the length is 3, the mask 0x0F leaves 2, and the two further bytes give
    // 0x82 and then 0x20AC.
    const std::size_t length = std::countl_one(lead);
    if (length < 2 || length > 4 || text.size() - i < length - 1) return false;
    std::uint32_t point = lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k, ++i) {
      if ((text[i] & 0xC0) != 0x80) return false;
      point = point << 6 | (text[i] & 0x3FU);
    }
    if (point < LEAST_CODE_POINT[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
  }
  return true;
}

class Verifier {
 public:
  Verifier(std::span<const std::uint8_t> bytes, const VerifierOptions& options) : bytes_(bytes), options_(options) {}

  // A buffer starts with the offset of its root table, so the root is checked like any table
  // reference, at position 0.
  bool root() { return value(0, {ValueType::Kind::Table, OFFSET_BYTES, OFFSET_BYTES, wire::ProgramBundleTypeTable()}); }

 private:
  template <class T>
  T read(std::size_t position) const {
    return load_unaligned<T>(bytes_.data() + position);
  }

  // Offsets are unsigned and count from their own position, so they lead only forward. The target
  // may lie beyond the buffer, and the caller must test it with range before reading.
  std::size_t follow(std::size_t offset_position) const {
    return offset_position + read<std::uint32_t>(offset_position);
  }

  // Has to succeed before any read of the same bytes. The size is charged on each call, so a
  // shared object is paid for again through each reference.
  bool range(std::size_t position, std::size_t size, std::size_t alignment) {
    apparent_size_ += size;
    return position % alignment == 0 && position + size <= bytes_.size() &&
           apparent_size_ <= options_.max_apparent_size;
  }

  bool value(std::size_t position, const ValueType& type) {
    if (!range(position, type.size, type.alignment)) return false;
    if (type.kind == ValueType::Kind::String) return string(follow(position));
    if (type.kind == ValueType::Kind::Table) return table(follow(position), *type.table);
    return true;
  }

  bool vector(std::size_t position, const ValueType& element) {
    if (!range(position, 4, 4)) return false;
    const std::size_t count = read<std::uint32_t>(position);
    const std::size_t first = position + 4;
    // Tested before the loop, so a huge count is refused without a step. An empty vector must
    // still have its first position aligned and within the buffer.
    if (!range(first, count * element.size, element.alignment)) return false;
    if (element.kind == ValueType::Kind::Inline) return true;
    for (std::size_t i = 0; i < count; ++i) {
      if (!value(first + i * element.size, element)) return false;
    }
    return true;
  }

  bool string(std::size_t position) {
    if (!vector(position, {ValueType::Kind::Inline, 1, 1})) return false;
    const std::size_t size = read<std::uint32_t>(position);
    const std::size_t end = position + 4 + size;
    // The terminator is not part of the stored size. With the length at position 8 and the text
    // "abc" at 12 to 14, the NUL must be at 15.
    return is_utf8(bytes_.subspan(position + 4, size)) && end < bytes_.size() && bytes_[end] == 0;
  }

  bool field(std::size_t position, const flatbuffers::TypeTable& owner, flatbuffers::TypeCode code) {
    const ValueType type = value_type(owner, code);
    if (code.is_repeating == 0) return value(position, type);
    // For a repeated field the type describes one element, while the field itself holds the offset
    // of the vector.
    return range(position, OFFSET_BYTES, OFFSET_BYTES) && vector(follow(position), type);
  }

  bool table(std::size_t position, const flatbuffers::TypeTable& type) {
    if (!range(position, 4, 4)) return false;
    // The distance to the vtable is signed and subtracted: a table at 100 finds it at 80 with a
    // stored 20, and at 120 with a stored -20.
    const std::int64_t signed_vtable = static_cast<std::int64_t>(position) - read<std::int32_t>(position);
    if (signed_vtable < 0) return false;
    const auto vtable = static_cast<std::size_t>(signed_vtable);
    // The size must be readable before the full extent of the vtable can be tested.
    if (!range(vtable, 2, 2)) return false;
    const std::size_t vtable_size = read<std::uint16_t>(vtable);
    if (vtable_size % 2 != 0 || !range(vtable, vtable_size, 2)) return false;
    // The depth limit bounds the recursion through field and value. A failure leaves depth_
    // raised, which does no harm because it ends the walk.
    if (++tables_ > options_.max_tables || ++depth_ > options_.max_depth) return false;

    for (std::size_t index = 0; index < type.num_elems; ++index) {
      const std::size_t slot = FIRST_SLOT + 2 * index;
      // Fields past the end of the vtable are absent. A vtable of 8 bytes has the slots 4 and 6,
      // so only fields 0 and 1 can be present.
      if (slot >= vtable_size) break;
      if (!range(vtable + slot, 2, 2)) return false;
      const std::size_t entry = read<std::uint16_t>(vtable + slot);
      // A zero entry marks an absent field and passes; whether the field is needed is left to the
      // decoder.
      if (entry != 0 && !field(position + entry, type, type.type_codes[index])) return false;
    }
    --depth_;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  VerifierOptions options_;
  std::size_t depth_ = 0, tables_ = 0, apparent_size_ = 0;
};

}  // namespace

VerifierOptions bundle_verifier_options(std::size_t buffer_size) {
  // The product saturates so that a huge size cannot wrap to a small limit. A buffer of 10,000
  // bytes gives 160,000, which is raised to 1,048,576.
  return {.max_apparent_size = std::clamp(saturating_mul(buffer_size, 16), pow2(20), VERIFIER_MAX_APPARENT_SIZE)};
}

bool verify_bundle(std::span<const std::uint8_t> bytes, const VerifierOptions& options) {
  return Verifier(bytes, options).root();
}

}  // namespace zorvek
