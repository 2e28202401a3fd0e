// The inverse of decode_bundle. It writes what it is given and judges nothing, so it can write faulty programs too.
#pragma once

#include <cstdint>
#include <vector>

#include "program/config.h"
#include "program/program.h"

namespace zorvek::test {

// The program holds the instance: its num_rows and public_inputs. The bundle's own trace is left empty.
std::vector<std::uint8_t> write_bundle(const Program& program, const ProverConfig& config);

}  // namespace zorvek::test
