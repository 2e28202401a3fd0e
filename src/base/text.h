// The little formatting that messages and column names need.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zorvek {

// Two lower-case digits a byte, in stored order.
std::string to_hex(std::span<const std::uint8_t> bytes);

namespace detail {
inline std::string as_text(std::string_view text) { return std::string(text); }
inline std::string as_text(std::integral auto number) { return std::to_string(number); }
std::string fill(std::string_view pattern, std::initializer_list<std::string> values);
}  // namespace detail

// The pattern with each "{}" replaced by the next value: a text, or a number in decimal.
std::string fill(std::string_view pattern, const auto&... values) {
  return detail::fill(pattern, {detail::as_text(values)...});
}

}  // namespace zorvek
