// The statements of tests/vectors/, each with the proof and the transcript that it must give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/proof_difference.h"
#include "support/statement.h"
#include "support/vectors.h"

namespace zorvek::test {

inline constexpr std::array<std::string_view, 4> KNOWN_ANSWER_NAMES{"fibonacci", "packed_bits", "two_tables",
                                                                    "ordered_bus"};
inline constexpr std::string_view KNOWN_ANSWER_LABEL = "measure";

struct KnownAnswer {
  std::vector<std::uint8_t> bundle;
  StatementWitness witness;
  // With zero knowledge, for a hedged seed of zeros. Another writer laid it out: compare with proof_difference.
  std::vector<std::uint8_t> proof;
  std::vector<TranscriptLine> transcript;

  // The decoded bundle, with the witness.
  Statement statement() const;
  // The payloads of the lines with this label, in order.
  std::vector<std::vector<std::uint8_t>> payloads(std::string_view label) const;
};

KnownAnswer load_known_answer(std::string_view name, bool zero_knowledge);

}  // namespace zorvek::test
