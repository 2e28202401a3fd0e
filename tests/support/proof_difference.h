// Compares proofs by their fields, since two writers may lay out the same proof differently.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zorvek::test {

// Empty when both buffers are well-formed proofs with equal fields. Otherwise the path of the first field that differs,
// in the schema's order, and both values: "opening.fold_queries[2].rows[17]: 3a, expected 3b". An absent list differs
// from an empty one, and an element that is not aligned to 8 is reported too.
std::string proof_difference(std::span<const std::uint8_t> proof, std::span<const std::uint8_t> expected);

}  // namespace zorvek::test
