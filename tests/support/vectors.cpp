/*
 * Loads known answers from disk and plays them back. read_known_transcript splits a file into
 * operations with their payloads as bytes, and replay performs one of them on a live transcript.
 * Lines must be replayed in file order on one transcript, since a challenge depends on what was
 * absorbed before it.
 */
#include "support/vectors.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zorvek::test {

std::vector<std::uint8_t> read_vector_file(std::string_view stem, std::string_view extension) {
  const std::string path = std::string(ZORVEK_VECTORS_DIR "/").append(stem).append(extension);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> from_hex(std::string_view digits) {
  std::vector<std::uint8_t> bytes(digits.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::stoul(std::string(digits.substr(2 * i, 2)), nullptr, 16));
  }
  return bytes;
}

std::vector<TranscriptLine> read_known_transcript(std::string_view proof) {
  const auto bytes = read_vector_file(proof, ".transcript");
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::vector<TranscriptLine> lines;
  for (std::string line; std::getline(text, line);) {
    std::string kind, label, payload;
    // A line with only a kind and a label leaves the payload empty, which from_hex turns into no
    // bytes.
    std::istringstream(line) >> kind >> label >> payload;
    lines.push_back({kind, label, from_hex(payload)});
  }
  return lines;
}

bool replay(const TranscriptLine& line, Transcript& transcript) {
  const auto& [kind, label, payload] = line;
  // Only whole elements count, so the 8 bytes of an absorb_u64 give none. The branches that need
  // one element use at, which throws when there is none.
  std::vector<TowerB256> elements(payload.size() / sizeof(TowerB256));
  for (std::size_t i = 0; i < elements.size(); ++i) {
    elements[i] = load_unaligned<TowerB256>(&payload[i * sizeof(TowerB256)]);
  }
  if (kind == "absorb_bytes") {
    transcript.absorb_bytes(label, payload);
  } else if (kind == "absorb_u64") {
    transcript.absorb_u64(label, load_unaligned<std::uint64_t>(payload.data()));
  } else if (kind == "absorb_element") {
    transcript.absorb_element(label, elements.at(0));
  } else if (kind == "absorb_elements") {
    transcript.absorb_elements(label, elements);
  } else {
    // Each kind not named above is taken as a draw, the one case that can give false.
    return transcript.challenge(label) == elements.at(0);
  }
  return true;
}

}  // namespace zorvek::test
