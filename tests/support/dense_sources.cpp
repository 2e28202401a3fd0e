/*
 * Makes random polynomial sources and works out sumcheck steps on them by direct arithmetic.
 * RandomSources keeps the cells it draws in deques, whose elements do not move as more are
 * appended, so the cell pointers in the sources it returns stay good for as long as it lives.
 * DenseSources tabulates the sources row by row. Both fold and folded_sum go through folded_row,
 * so a sum taken before a fold agrees with the terms summed over the table after it.
 */
#include "support/dense_sources.h"

#include <utility>

#include "base/bits.h"

namespace zorvek::test {

ColumnBuffer RandomSources::cells(ColumnType type) {
  const std::size_t rows = pow2(num_vars_);
  // The vector has one byte to spare and the data begins at its second byte, which is what makes
  // the address odd.
  return {
      .type = type, .data = bytes_.emplace_back(random_.bytes(1 + rows * element_size(type))).data() + 1, .rows = rows};
}

PolyVariant RandomSources::b256_column(std::vector<B256> values) {
  return PolyVariant::B256Column{.values = values_.emplace_back(std::move(values))};
}

std::vector<PolyVariant> RandomSources::one_of_each_kind() {
  const std::size_t rows = pow2(num_vars_);
  std::vector<PolyVariant> kinds{b256_column(random_.vector<B256>(rows))};
  for (const ColumnType type : COLUMN_TYPES) {
    const ColumnBuffer column = cells(type);
    kinds.emplace_back(PolyVariant::Column{.cells = column});
    // A Bit column must stop here: with a width of 1 the last draw would be below(0), a remainder
    // by zero. For B8 the two positions are 7 and one of 0 to 6.
    if (type == ColumnType::Bit || type == ColumnType::B128) continue;
    kinds.emplace_back(PolyVariant::WordBit{.words = column, .pos = column_type_bits(type) - 1});
    kinds.emplace_back(PolyVariant::WordBit{.words = column, .pos = random_.below(column_type_bits(type) - 1)});
  }
  // The count is fixed before the loop because the loop appends to the vector it walks; the images
  // are not asked for images of their own.
  for (std::size_t i = 0, stored = kinds.size(); i < stored; ++i) {
    if (auto image = kinds[i].next_row_image()) kinds.push_back(std::move(*image));
  }

  std::vector<std::uint64_t>& index = indices_.emplace_back(rows);
  for (std::uint64_t& row : index) row = random_.below(rows);
  kinds.emplace_back(PolyVariant::Gathered{.cells = cells(ColumnType::B16), .index = index});
  kinds.emplace_back(PolyVariant::Strided{.cells = cells(ColumnType::B32), .offset = 0, .stride = 1, .rows = rows});
  kinds.emplace_back(PolyVariant::Cyclic{.cells = cells(ColumnType::B8), .offset = 3});
  kinds.emplace_back(PolyVariant::ByteParity{.columns = {cells(ColumnType::Bit), cells(ColumnType::Bit)}});
  kinds.emplace_back(PolyVariant::LastRowTerm{.num_vars = num_vars_, .value = random_.b256()});
  kinds.emplace_back(PolyVariant::EqIndicator{.scale = random_.b256(), .point = random_.vector<B256>(num_vars_)});
  kinds.push_back(PolyVariant::row_indicator(random_.below(rows), num_vars_));
  return kinds;
}

DenseSources::DenseSources(std::span<const LoweredSource> sources, std::size_t num_vars) : rows(pow2(num_vars)) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (const LoweredSource& source : sources) {
      const auto* poly = std::get_if<PolyVariant>(&source);
      // A linear source is computed from the values already in this row, so it can refer only to
      // sources that come before it.
      rows[row].push_back(poly != nullptr ? poly->value_at(row)
                                          : linear_value(std::get<LinearSource>(source), rows[row]));
    }
  }
}

std::vector<B256> DenseSources::folded_row(std::span<const B256> weights, std::size_t block) const {
  std::vector<B256> sums(rows[0].size(), B256::zero());
  for (std::size_t i = 0; i < weights.size(); ++i) {
    for (std::size_t s = 0; s < sums.size(); ++s) sums[s] += weights[i] * rows[block * weights.size() + i][s];
  }
  return sums;
}

void DenseSources::fold(std::span<const B256> weights) {
  const std::size_t blocks = rows.size() / weights.size();
  // Folding in place works because block b is written to row b and read from row b * |weights| on,
  // which is not below b. With 8 rows and 4 weights, block 1 reads rows 4 to 7 and lands in row 1.
  for (std::size_t block = 0; block < blocks; ++block) rows[block] = folded_row(weights, block);
  rows.resize(blocks);
}

B256 DenseSources::folded_sum(std::span<const ProductTerm> terms, std::span<const B256> weights) const {
  B256 sum = B256::zero();
  for (std::size_t block = 0; block < rows.size() / weights.size(); ++block) {
    sum += composite_value(terms, folded_row(weights, block));
  }
  return sum;
}

}  // namespace zorvek::test
