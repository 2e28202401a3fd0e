// The SHA-256 chiplet proves the 64 rounds of the compression function. For each block it offers the tuple
//
//   (a .. h before round 0, W[0] .. W[15], a .. h after round 63)
//
// on the ordered bus "sha256_rounds". Adding the two states into the next chaining value is left to the requester.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/error.h"
#include "chiplets/sha256/layout.h"
#include "program/circuit_builder.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

inline constexpr std::array<std::uint32_t, SHA256_ROUNDS> SHA256_ROUND_CONSTANTS{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

struct Sha256Chiplet {
  // Its pins are cadences of one block. A table of more blocks raises their counts, and keeps its fingerprint.
  CircuitDeclaration circuit;
  Sha256Layout layout;

  // `rounds_per_row` is 1, 2, 4, 8 or 16.
  static Result<Sha256Chiplet> create(std::uint64_t num_rows, std::size_t rounds_per_row);
};

Result<ChipletDef> sha256_chiplet_definition(std::size_t rounds_per_row);

std::unique_ptr<InlineKernel> sha256_chiplet_kernel(const KernelBinding& binding, std::size_t rounds_per_row);

}  // namespace zorvek
