// The fields of a proof. The statement fixes every length, so each reader rejects a field that is absent or has
// another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/bits.h"
#include "base/text.h"
#include "field/tower.h"
#include "proof_generated.h"
#include "support/verifier/rejected.h"

namespace zorvek::test::verifier {

using Bytes = std::span<const std::uint8_t>;
using ElementVector = flatbuffers::Vector<const wire::ProofElement*>;

// The field name ends up in the rejection text, so a caller passes the name of the field that it
// reads.
inline void require_form(bool condition, std::string_view field) {
  if (!condition) throw Rejected{fill("malformed {}", field)};
}

template <typename T>
const T& present(const T* field, std::string_view name) {
  require_form(field != nullptr, name);
  return *field;
}

// The null check in present runs before the size is read, so an absent list is rejected even when
// count is 0.
template <typename List>
const List& list_of(const List* field, std::size_t count, std::string_view name) {
  require_form(present(field, name).size() == count, name);
  return *field;
}

// A list of numbers or structs, as values of T.
template <typename T, typename List>
std::vector<T> values_of(const List* field, std::size_t count, std::string_view name) {
  const std::uint8_t* data = list_of(field, count, name).Data();
  // Misaligned data is rejected although the load below would accept it. An empty list is exempt,
  // since none of its elements is read.
  require_form(count == 0 || reinterpret_cast<std::uintptr_t>(data) % alignof(T) == 0, name);
  std::vector<T> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = load_unaligned<T>(data + i * sizeof(T));
  return values;
}

// The proof stores tower coordinates; from_tower converts them to the representation used for
// arithmetic.
inline std::vector<B256> elements_of(const ElementVector* field, std::size_t count, std::string_view name) {
  return from_tower(values_of<TowerB256>(field, count, name));
}

// A single element gets the same null and alignment checks as the elements of a list.
inline B256 element_of(const wire::ProofElement* field, std::string_view name) {
  require_form(field != nullptr && reinterpret_cast<std::uintptr_t>(field) % alignof(TowerB256) == 0, name);
  return from_tower(load_unaligned<TowerB256>(field));
}

// The result is a view into the proof's buffer, not a copy, so it must not outlive that buffer.
inline Bytes bytes_of(const flatbuffers::Vector<std::uint8_t>* field, std::size_t count, std::string_view name) {
  return {list_of(field, count, name).data(), count};
}

// The exact length check comes first, so the load reads sizeof(Digest) bytes that are present.
inline Digest digest_of(const flatbuffers::Vector<std::uint8_t>* field, std::string_view name) {
  return load_unaligned<Digest>(bytes_of(field, sizeof(Digest), name).data());
}

}  // namespace zorvek::test::verifier
