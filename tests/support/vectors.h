// The known answers in tests/vectors.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transcript/transcript.h"

namespace zorvek::test {

// Each has a file for each of the extensions ".bundle", ".proof" and ".transcript".
inline constexpr std::array<std::string_view, 8> KNOWN_PROOFS = {
    "fibonacci/plain",  "fibonacci/zk",  "packed_bits/plain", "packed_bits/zk",
    "two_tables/plain", "two_tables/zk", "ordered_bus/plain", "ordered_bus/zk"};

// The file `stem` + `extension` below tests/vectors. Throws if it cannot be read.
std::vector<std::uint8_t> read_vector_file(std::string_view stem, std::string_view extension = "");

std::vector<std::uint8_t> from_hex(std::string_view digits);

struct TranscriptLine {
  std::string kind;  // the name of the Transcript operation
  std::string label;
  std::vector<std::uint8_t> payload;  // what was absorbed or drawn, without length or padding
};

// The transcript of one of KNOWN_PROOFS. Its first line is the opening with the domain tag.
std::vector<TranscriptLine> read_known_transcript(std::string_view proof);

// Does to the transcript what the line records. False when that draws another challenge than the line's.
bool replay(const TranscriptLine& line, Transcript& transcript);

}  // namespace zorvek::test
