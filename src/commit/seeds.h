// The seeds of one proof, all derived from its hedged root seed.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/secret.h"

namespace zorvek {

class Transcript;

// BLAKE3(seed || label || c), where c is the challenge "otp_binding" drawn on a copy of the transcript: the result
// depends on all that has been absorbed, and the transcript does not advance.
Seed derive_pad_seed(const Seed& seed, const Transcript& transcript, std::string_view label);

// BLAKE3(seed || label || index as 8 little-endian bytes).
Seed derive_labelled_seed(const Seed& seed, std::string_view label, std::uint64_t index);

}  // namespace zorvek
