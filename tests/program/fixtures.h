// Shorthand for the tests of the program model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "program/program.h"

namespace zorvek::test {

inline constexpr std::string_view ACCEPTED = "accepted";
inline constexpr std::uint64_t U64_MAX = ~std::uint64_t{0};

// Whether the result's error text holds `expected`, or the result is a value and `expected` is ACCEPTED.
template <class T>
::testing::AssertionResult ends_in(const Result<T>& result, std::string_view expected) {
  const std::string text = result ? std::string(ACCEPTED) : result.error().text();
  if (text.contains(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << expected << "\", got \"" << text << '"';
}

inline std::vector<TowerB256> integers(std::initializer_list<std::uint64_t> values) {
  std::vector<TowerB256> elements;
  for (const std::uint64_t value : values) elements.push_back(TowerB256::from_integer(value));
  return elements;
}

inline SparseShape sparse(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> entries) {
  SparseShape shape;
  for (const auto& [row, value] : entries) shape.entries.push_back({row, TowerB256::from_integer(value)});
  return shape;
}

// A table without an expander or constraints.
inline TableDef plain_table(const std::vector<ColumnType>& layout) {
  return {.num_columns = layout.size(), .column_layout = layout, .virtual_column_layout = layout};
}

// An endpoint of an ordered bus whose key is column 0 and the rank.
inline PermutationCheck ranked(EmitSide side, std::optional<std::size_t> selector = {}, std::string bus_id = "bus") {
  return {std::move(bus_id), {.selector = selector, .sources = {{ColumnKey{0}}, {EmitRankKey{side}}}}};
}

}  // namespace zorvek::test
