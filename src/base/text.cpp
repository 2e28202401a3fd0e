/*
 * Builds text by appending: hex digits with the high half of a byte first, so 0xa5 gives "a5", and
 * patterns filled from left to right.
 */
#include "base/text.h"

#include "base/check.h"

namespace zorvek {

std::string to_hex(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += DIGITS[byte >> 4];
    text += DIGITS[byte & 15];
  }
  return text;
}

std::string detail::fill(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string text;
  for (const std::string& value : values) {
    const std::size_t hole = pattern.find("{}");
    ZORVEK_CHECK(hole != std::string_view::npos, "more values than the pattern has places");
    text.append(pattern.substr(0, hole)).append(value);
    // Drops what was copied along with the hole, so a "{}" inside a value is never filled.
    pattern.remove_prefix(hole + 2);
  }
  return text.append(pattern);
}

}  // namespace zorvek
