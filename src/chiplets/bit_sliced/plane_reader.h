// Reads bit-valued sources 64 rows at a time. A plane is a word with one bit for each of those rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "poly/column_trace.h"
#include "poly/poly_variant.h"

namespace zorvek {

// Whether the source is a `Bit` column or a bit of a word, at this row or the next.
bool is_stored_bit(const PolyVariant& source);

// All bits of one word column share one change of basis and one transpose.
class PlaneReader {
 public:
  // `source` is a stored bit, whose planes go to out[place].
  void add(const PolyVariant& source, std::size_t place);

  // Bit i of each plane is its source at row first_row + i * stride. Rows wrap around the column.
  void read(std::size_t first_row, std::size_t stride, std::span<std::uint64_t> out) const;

 private:
  struct Member {
    std::uint32_t place;
    std::uint32_t pos;
  };

  struct Group {
    ColumnBuffer cells;
    bool next_row;
    std::vector<Member> members;
  };

  std::vector<Group> groups_;
};

}  // namespace zorvek
