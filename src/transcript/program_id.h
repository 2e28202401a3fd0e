// The identity of a program: BLAKE3 of a domain tag and a canonical serialisation of its tables. It depends on the
// decoded program alone, never on the layout of a bundle. Constraint labels, virtual column layouts, the height and the
// values of the public inputs are no part of it.
#pragma once

#include <string_view>

#include "base/bits.h"
#include "program/program.h"

namespace zorvek {

inline constexpr std::string_view PROGRAM_ID_DOMAIN = "zorvek-program-id-v2";

Digest compute_program_id(const Program& program);

}  // namespace zorvek
