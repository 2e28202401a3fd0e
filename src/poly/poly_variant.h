// Multilinear polynomials, described by their values on the rows without materialising them. Row j is the point of the
// hypercube whose coordinate k is bit k of j; next(j) is j + 1, and 0 after the last row. Values are in polynomial
// form.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "field/b256.h"
#include "poly/column_trace.h"

namespace zorvek {

// Cells are borrowed and must outlive the record.
class PolyVariant {
 public:
  // cells[j], or cells[next(j)], lifted.
  struct Column {
    ColumnBuffer cells;
    bool next_row = false;
    bool operator==(const Column&) const = default;
  };

  // Bit `pos` of the tower coordinates of words[j], or of words[next(j)]. The words are `B8` to `B64`.
  struct WordBit {
    ColumnBuffer words;
    std::size_t pos = 0;
    bool next_row = false;
    bool operator==(const WordBit&) const = default;
  };

  // values[j], or values[next(j)].
  struct B256Column {
    std::span<const B256> values;
    bool next_row = false;
    bool operator==(const B256Column& other) const {
      return values.data() == other.values.data() && values.size() == other.values.size() && next_row == other.next_row;
    }
  };

  // scale * eq(point, j).
  struct EqIndicator {
    B256 scale;
    std::vector<B256> point;
    bool operator==(const EqIndicator&) const = default;
  };

  // value + 1 on the last of 2^num_vars rows, and 1 on every other.
  struct LastRowTerm {
    std::size_t num_vars = 0;
    B256 value;
    bool operator==(const LastRowTerm&) const = default;
  };

  // No program produces the next four kinds, so they have the general read and no fast path.

  // The sum of the `Bit` columns at row j.
  struct ByteParity {
    std::vector<ColumnBuffer> columns;
    bool operator==(const ByteParity&) const = default;
  };

  // cells[index[j]].
  struct Gathered {
    ColumnBuffer cells;
    std::span<const std::uint64_t> index;
    bool operator==(const Gathered& other) const { return cells == other.cells && index.data() == other.index.data(); }
  };

  // cells[offset + j * stride], for j below `rows`.
  struct Strided {
    ColumnBuffer cells;
    std::size_t offset = 0;
    std::size_t stride = 0;
    std::size_t rows = 0;
    bool operator==(const Strided&) const = default;
  };

  // cells[(j + offset) mod period]; the period, a power of two, is the number of cells.
  struct Cyclic {
    ColumnBuffer cells;
    std::size_t offset = 0;
    bool operator==(const Cyclic&) const = default;
  };

  using Kind =
      std::variant<Column, WordBit, B256Column, EqIndicator, LastRowTerm, ByteParity, Gathered, Strided, Cyclic>;

  template <class K>
    requires std::is_class_v<K> && (!std::same_as<K, PolyVariant>) && std::constructible_from<Kind, K>
  PolyVariant(K kind) : kind_(std::move(kind)) {}

  // 1 on one row of 2^num_vars and 0 on the others: the equality indicator of the row's bits.
  static PolyVariant row_indicator(std::size_t row, std::size_t num_vars);

  [[nodiscard]] const Kind& kind() const { return kind_; }

  // The record when the source is of kind K, else null.
  template <class K>
  [[nodiscard]] const K* as() const {
    return std::get_if<K>(&kind_);
  }

  [[nodiscard]] std::size_t row_count() const;

  // The definition: the value on one row.
  [[nodiscard]] B256 value_at(std::size_t row) const;

  // For an equality indicator whose coordinates are all 0 or 1: the row outside which it is zero.
  [[nodiscard]] std::optional<std::size_t> only_row() const;

  // The same source read at the next row. Only stored cells read at the current row have one.
  [[nodiscard]] std::optional<PolyVariant> next_row_image() const;

  // sum_e weights[e] * value(start + e). The kind is decided once, and bits cost no product.
  [[nodiscard]] B256 chunk_inner_product(std::size_t start, std::span<const B256> weights) const;

  // Row `block` of the source folded with these weights.
  [[nodiscard]] B256 weighted_block_sum(std::span<const B256> weights, std::size_t block) const {
    return chunk_inner_product(block * weights.size(), weights);
  }

  // Identity, not equality of values: stored cells are compared by address.
  bool operator==(const PolyVariant&) const = default;

  // Equal for identical sources.
  [[nodiscard]] std::size_t identity_hash() const;

 private:
  Kind kind_;
};

}  // namespace zorvek
