// The structural check of a bundle. Once it has passed, every offset, length and string that the accessors of
// bundle.fbs can reach lies inside the buffer and is aligned. It judges no value: that is the decoder's work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvek {

inline constexpr std::size_t VERIFIER_MAX_DEPTH = 64;
inline constexpr std::size_t VERIFIER_MAX_TABLES = 1'000'000;
inline constexpr std::size_t VERIFIER_MAX_APPARENT_SIZE = std::size_t{1} << 31;

// Objects may be shared, so a small buffer can describe a huge program. The limits count an object once a reference.
struct VerifierOptions {
  std::size_t max_depth = VERIFIER_MAX_DEPTH;                  // the root table has depth 1
  std::size_t max_tables = VERIFIER_MAX_TABLES;                // tables visited
  std::size_t max_apparent_size = VERIFIER_MAX_APPARENT_SIZE;  // the sum of all ranges tested
};

// Allows an apparent size of 16 times the buffer, within 1 MiB and 2 GiB.
VerifierOptions bundle_verifier_options(std::size_t buffer_size);

// Alignment is judged on positions in the buffer, which may itself lie at any address.
bool verify_bundle(std::span<const std::uint8_t> bytes, const VerifierOptions& options);

}  // namespace zorvek
