// The judge of every proof in the tests. It is written from the protocol's equations, shares no stage with the prover,
// and sees only the bundle, the label and the proof.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/statement.h"

namespace zorvek::test {

// Empty when the proof is accepted, else the check that failed.
std::string rejection(std::span<const std::uint8_t> bundle, std::string_view label,
                      std::span<const std::uint8_t> proof);

// Proves through the C interface and verifies. Empty when the call gave status 0 and the proof is accepted; else
// "failed: " and the call's message, or "rejected: " and the check that failed.
std::string prove_and_verify(const Statement& statement);

}  // namespace zorvek::test
