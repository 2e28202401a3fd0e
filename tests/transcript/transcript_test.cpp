/*
 * Checks the transcript against recorded proofs and against itself. The recorded test replays each
 * line in order on one running transcript. The other two start a pair of equal transcripts, drive
 * one through a convenience call and the other through plain challenges, then compare what they
 * draw.
 */
#include "transcript/transcript.h"

#include <gtest/gtest.h>

#include "support/random.h"
#include "support/vectors.h"

namespace zorvek {
namespace {

TEST(Transcript, DrawsTheChallengesOfTheKnownProofs) {
  for (const std::string_view proof : test::KNOWN_PROOFS) {
    const auto lines = test::read_known_transcript(proof);
    Transcript transcript(lines.at(0).payload);
    for (const test::TranscriptLine& line : std::span(lines).subspan(1)) {
      ASSERT_TRUE(test::replay(line, transcript)) << proof << ": " << line.label;
    }
    // Ending on a challenge means that no absorbed line goes unchecked, since a wrong absorb shows
    // only in a later draw.
    EXPECT_EQ(lines.back().kind, "challenge");
  }
}

TEST(Transcript, PolynomialFormsGoThroughTowerCoordinates) {
  // A long list is converted a run at a time.
  for (const std::size_t count : {std::size_t{1}, std::size_t{3}, (std::size_t{1} << 16) + 3}) {
    const auto values = test::Random(1).vector<B256>(count);
    std::vector<TowerB256> towers;
    for (const B256& value : values) towers.push_back(to_tower(value));
    Transcript converting("label");
    Transcript plain = converting;
    converting.absorb_element("one", values[0]);
    converting.absorb_elements("all", values);
    plain.absorb_element("one", towers[0]);
    plain.absorb_elements("all", towers);
    const auto drawn = converting.challenge_elements("r", 2);
    // Two elements drawn in one call must equal two successive challenges under the same label.
    EXPECT_EQ(to_tower(drawn.at(0)), plain.challenge("r")) << count;
    EXPECT_EQ(to_tower(drawn.at(1)), plain.challenge("r")) << count;
  }
}

TEST(Transcript, SamplesFourIndicesFromEachChallenge) {
  for (const std::uint64_t bound : {1, 5, 1000003}) {
    for (const auto& [count, draws] : {std::pair{0, 0}, {1, 1}, {4, 1}, {5, 2}, {11, 3}}) {
      Transcript sampler("label");
      Transcript plain = sampler;
      std::vector<std::uint64_t> expected;
      for (int draw = 0; draw < draws; ++draw) {
        for (const std::uint64_t word : plain.challenge("query").words) expected.push_back(word % bound);
      }
      // Surplus words are dropped: 5 indices take 2 draws, giving 8 words, of which the last 3 go
      // unused.
      expected.resize(count);
      // The refused call must draw nothing, or the indices below would differ.
      EXPECT_NE(sampler.sample_indices("query", count, 0).error().as<TranscriptError::EmptyRange>(), nullptr);
      EXPECT_EQ(sampler.sample_indices("query", count, bound).value(), expected);
      EXPECT_EQ(sampler.challenge("next"), plain.challenge("next")) << count;
    }
  }
}

}  // namespace
}  // namespace zorvek
