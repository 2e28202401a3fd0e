// Makes bundles that no writer would: it changes single fields, named by paths such as "fixed_columns[2].kind".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bits.h"
#include "base/check.h"
#include "bundle_generated.h"

namespace zorvek::test {

struct Absent {};
// Scalars, elements or a string, as bytes, and the size of one.
struct List {
  std::string bytes;
  std::size_t element_size = 1;
};
// A list of tables without any field.
struct EmptyTables {
  std::size_t count = 1;
};

struct Edit {
  std::string path;
  std::variant<Absent, std::uint64_t, List, EmptyTables> value;
  std::size_t shift = 0;  // moves a scalar, or a list's first element, this far past a multiple of 8
};

// Every edit appends its value and a new vtable, so that tables which shared the old one do not change.
class BundleEditor {
 public:
  // The default is a root table without any field. (Four zero bytes are a table that is its own, empty vtable.)
  explicit BundleEditor(std::vector<std::uint8_t> bytes = {4, 0, 0, 0, 0, 0, 0, 0}) : bytes_(std::move(bytes)) {}

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  BundleEditor& apply(const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
      const Field field = locate(edit.path);
      const std::size_t vtable = copy_vtable(field);
      const std::size_t entry = std::holds_alternative<Absent>(edit.value) ? 0 : append_value(edit) - field.table;
      ZORVEK_CHECK(entry <= 0xFFFF, "the bundle has grown too large to edit");
      write<std::uint16_t>(vtable + field.slot, entry);
    }
    return *this;
  }

 private:
  struct Field {
    std::size_t table, slot, vtable_size;
  };

  template <class T>
  T read(std::size_t at) const {
    return load_unaligned<T>(&bytes_.at(at));
  }
  template <class T>
  void write(std::size_t at, std::size_t value) {
    store_unaligned(&bytes_.at(at), static_cast<T>(value));
  }
  std::size_t follow(std::size_t at) const { return at + read<std::uint32_t>(at); }
  std::size_t entry(std::size_t table, std::size_t slot) const {
    const std::size_t vtable = table - read<std::int32_t>(table);
    return slot < read<std::uint16_t>(vtable) ? read<std::uint16_t>(vtable + slot) : 0;
  }
  // Room for `size` zero bytes, `shift` past a multiple of 8.
  std::size_t append(std::size_t size, std::size_t shift = 0) {
    const std::size_t at = div_ceil(bytes_.size(), 8) * 8 + shift;
    bytes_.resize(at + size);
    return at;
  }

  Field locate(std::string_view path) const {
    std::size_t table = follow(0);
    for (const flatbuffers::TypeTable* type = wire::ProgramBundleTypeTable();;) {
      const std::string_view step = path.substr(0, path.find('.'));
      const std::string_view name = step.substr(0, step.find('['));
      std::size_t index = 0;
      while (name != type->names[index]) ZORVEK_CHECK(++index < type->num_elems, name);
      const std::size_t slot = 4 + 2 * index;
      if (step == path) return {table, slot, 4 + 2 * type->num_elems};
      ZORVEK_CHECK(entry(table, slot) != 0, name);
      table = follow(table + entry(table, slot));
      if (name != step) table = follow(table + 4 + 4 * std::stoul(std::string(step.substr(name.size() + 1))));
      type = type->type_refs[type->type_codes[index].sequence_ref]();
      path.remove_prefix(step.size() + 1);
    }
  }

  std::size_t copy_vtable(const Field& field) {
    const std::size_t vtable = append(field.vtable_size);
    write<std::uint16_t>(vtable, field.vtable_size);
    for (std::size_t slot = 4; slot < field.vtable_size; slot += 2) {
      write<std::uint16_t>(vtable + slot, entry(field.table, slot));
    }
    write<std::int32_t>(field.table, field.table - vtable);
    return vtable;
  }

  std::size_t append_value(const Edit& edit) {
    if (const auto* scalar = std::get_if<std::uint64_t>(&edit.value)) {
      const std::size_t at = append(32, edit.shift);  // as wide as an element
      write<std::uint64_t>(at, *scalar);
      return at;
    }
    const std::size_t at = append(8 + edit.shift);
    const std::size_t first = bytes_.size();
    write<std::uint32_t>(at, first - 4 - at);
    if (const auto* list = std::get_if<List>(&edit.value)) {
      write<std::uint32_t>(first - 4, list->bytes.size() / list->element_size);
      bytes_.insert(bytes_.end(), list->bytes.c_str(), list->bytes.c_str() + list->bytes.size() + 1);
    } else {
      const std::size_t count = std::get<EmptyTables>(edit.value).count;
      write<std::uint32_t>(first - 4, count);
      bytes_.resize(first + 8 * count);
      for (std::size_t i = 0; i < count; ++i) write<std::uint32_t>(first + 4 * i, 4 * count);
    }
    return at;
  }

  std::vector<std::uint8_t> bytes_;
};

}  // namespace zorvek::test
