// From the bytes of a bundle (schema/bundle.fbs) to the program that it describes.
#pragma once

#include <cstdint>
#include <span>

#include "base/error.h"
#include "program/config.h"
#include "program/program.h"

namespace zorvek {

inline constexpr std::uint32_t BUNDLE_WIRE_VERSION = 9;

// Owns all that it holds: nothing refers to the bundle's bytes.
struct DecodedBundle {
  Program program;
  ProverConfig config;

  bool operator==(const DecodedBundle&) const = default;
};

// Takes any bytes at any address: checks their structure, decodes them, and compiles the chiplet definitions. The first
// fault in decoding order is the error. The traces that a bundle carries are checked and dropped, and the rules of the
// main table are left to check_program.
Result<DecodedBundle> decode_bundle(std::span<const std::uint8_t> bytes);

}  // namespace zorvek
