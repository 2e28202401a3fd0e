/*
 * Tests that each way of reading a set of column sources yields the same words. SampleSet builds a
 * set with the source kinds a lane allows and, beside it, computes the expected words one cell at
 * a time. The readers, the inner product and the mask generator are compared with those words. For
 * regenerated blocks, the words are padded to four times their length and encoded by a plain B128
 * transform, and the blocks are cut from that codeword. Separate tests fix the keystream to a
 * published AES vector and check which sources are refused.
 */
#include "encoding/column_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "base/overloaded.h"
#include "encoding/additive_ntt.h"
#include "encoding/source_codeword.h"
#include "field/tower.h"
#include "platform/worker_pool.h"
#include "support/random.h"
#include "support/vectors.h"

namespace zorvek {
namespace {

using Source = ColumnSource;

TEST(Keystream, IsAesOfRowAndNonceUnderTheFoldedSeed) {
  // FIPS 197, appendix C.1: the key 00 01 .. 0f and the block 00 11 .. ff.
  Seed seed;
  for (std::uint8_t i = 0; i < 16; ++i) {
    // The AES key is the XOR of the two seed halves, so the mask cancels: for i = 3 the halves
    // hold A6 and A5, which fold to 03.
    seed[i] = i ^ 0xA5;
    seed[16 + i] = 0xA5;
  }
  const Aes128KeySchedule schedule(seed);
  const auto expected = load_unaligned<B128>(test::from_hex("69c4e0d86a7b0430d8cdb78070b4c55a").data());
  for (std::size_t at = 0; at < 11; ++at) {
    // Moves the start back so that the row of the test vector lands at index at; over the loop
    // each of the 11 output positions is tested once. In little-endian order the row gives the
    // block bytes 00 to 77 and the nonce 88 to ff.
    const std::uint64_t first_row = 0x7766554433221100 - at;
    std::array<B128, 11> wide;
    std::array<B64, 11> half;
    std::array<B32, 11> quarter;
    schedule.generate<B128>(0xffeeddccbbaa9988, first_row, wide);
    schedule.generate<B64>(0xffeeddccbbaa9988, first_row, half);
    schedule.generate<B32>(0xffeeddccbbaa9988, first_row, quarter);
    EXPECT_EQ(wide[at], expected);
    // Narrower lanes keep the low bits of the same AES block, so one ciphertext serves all three
    // widths.
    EXPECT_EQ(half[at].value, expected.low());
    EXPECT_EQ(quarter[at].value, static_cast<std::uint32_t>(expected.low()));
  }
}

// A set with every kind of source that its lane allows, and its words from their definition.
template <class Lane>
class SampleSet {
 public:
  // Lane sizes of 4, 8 and 16 bytes give 0, 1 and 2, so this relies on LaneKind listing B32, B64
  // and B128 in that order.
  static constexpr auto KIND = static_cast<LaneKind>(log2_exact(sizeof(Lane) / 4));

  SampleSet(std::size_t log_rows, std::size_t log_sources) : rows_(pow2(log_rows)) {
    // Filled before anything else, because both cell and the set derive the generated words from
    // it.
    random_.fill(seed);
    // The generated source must stay first, with this nonce: the mask test compares its output
    // with the first rows of words.
    std::vector<Source> sources{{Source::Generated{~0ULL}}, {Source::Zero{}}, {Source::BitSelection{}}};
    Source::BitSelection mixed;
    for (const ColumnType type : COLUMN_TYPES) {
      const std::size_t bits = column_type_bits(type);
      // Stopping at the first type that is too wide relies on COLUMN_TYPES being sorted by
      // increasing width.
      if (bits > Lane::BITS) break;
      sources.push_back({Source::Stored{column(type)}});
      // In a 32-bit lane a Bit column gets the factors 0, 31 and 13. The number picks a basis
      // element to multiply by and is not a shift, so a wide cell may be paired with a high one.
      for (const std::size_t bit : {std::size_t{0}, Lane::BITS - bits, Lane::BITS / 2 - 3}) {
        mixed.entries.push_back({column(type), bit});
      }
    }
    Source::BitSelection bits;
    // Gives a selection with many single-bit entries, 29 of them in a 32-bit lane.
    for (std::size_t bit = 0; bit < Lane::BITS - 3; ++bit) bits.entries.push_back({column(ColumnType::Bit), bit});
    sources.push_back({mixed});
    sources.push_back({bits});
    // The slice only views its values, so they are kept in slice_. That member, like storage_, is
    // declared before set_ and therefore outlives it.
    if (KIND == LaneKind::B128) sources.push_back({Source::Slice{slice_ = random_.vector<B128>(rows_)}});

    for (const Source& source : sources) {
      for (std::size_t row = 0; row < rows_; ++row) words.push_back(cell(source, row));
    }
    // Sources that are not listed read as zero. The list must not exceed 2^log_sources entries, or
    // this would cut off expected words.
    words.resize(rows_ << log_sources, B128{});
    set_.emplace(ColumnSourceSet::create(KIND, log_rows, log_sources, seed, sources).value());
  }

  const ColumnSourceSet& set() const { return *set_; }

  Seed seed;
  std::vector<B128> words;

 private:
  // At an odd address, and with the unused bits of Bit cells set at random.
  ColumnBuffer column(ColumnType type) {
    // The extra byte leaves room for rows_ full elements after the skipped one. Growing a deque at
    // its end does not move its elements, so the buffers handed out earlier stay valid.
    return {type, storage_.emplace_back(random_.bytes(1 + rows_ * element_size(type))).data() + 1, rows_};
  }

  // The reference definition of one word, lifted to B128. It works on a single row at a time and
  // so shares none of the batching that the set's readers may use.
  B128 cell(const Source& source, std::size_t row) const {
    return std::visit(Overloaded{
                          [](Source::Zero) { return B128{}; },
                          [&](Source::Generated generated) {
                            Lane word;
                            // Expands the key again for each word, and asks for one word only, so
                            // the result cannot depend on where a batch starts.
                            Aes128KeySchedule(seed).generate<Lane>(generated.nonce, row, {&word, 1});
                            return lift(word);
                          },
                          [&](const Source::Stored& stored) { return stored.column.lifted(row); },
                          [&](const Source::Slice& slice) { return slice.values[row]; },
                          [&](const Source::BitSelection& selection) {
                            B128 sum{};
                            for (const auto& [cells, bit] : selection.entries) {
                              // Each entry adds its lifted cell times the basis element for its
                              // bit; addition is XOR, so equal contributions cancel.
                              sum += cells.lifted(row) * TOWER_TO_POLYNOMIAL[bit];
                            }
                            return sum;
                          },
                      },
                      source.value);
  }

  test::Random random_{7};
  std::size_t rows_;
  std::deque<std::vector<std::uint8_t>> storage_;
  std::vector<B128> slice_;
  std::optional<ColumnSourceSet> set_;
};

template <class Lane>
std::vector<B128> lifted(const std::vector<Lane>& words) {
  std::vector<B128> values;
  for (const Lane& word : words) values.push_back(lift(word));
  return values;
}

template <class Lane>
class SourcesIn : public testing::Test {};
using Lanes = testing::Types<B32, B64, B128>;
TYPED_TEST_SUITE(SourcesIn, Lanes);

TYPED_TEST(SourcesIn, EveryReaderGivesTheDefinedWords) {
  for (const std::size_t log_rows : {0, 3, 11}) {
    const SampleSet<TypeParam> sample(log_rows, 4);
    const std::size_t rows = pow2(log_rows);

    // Starts at position 1 instead of 0, so the reader has to begin inside the first source, or at
    // the second one when there is a single row.
    std::vector<TypeParam> words(sample.words.size() - 1);
    sample.set().fill_words(1, std::span(words));
    EXPECT_TRUE(std::ranges::equal(lifted(words), std::span(sample.words).subspan(1)));

    // Starts at row 0, 2 or 682 for 1, 8 or 2048 rows, and reads to the end of the source.
    const std::size_t first_row = rows / 3;
    for (std::size_t source = 0; source < 16; ++source) {
      // Prefilled with ones, so that a reader that skips a zero source instead of writing it is
      // noticed.
      std::vector<B128> values(rows - first_row, B128::one());
      sample.set().read_b128(source, first_row, values);
      EXPECT_TRUE(std::ranges::equal(values, std::span(sample.words).subspan(source * rows + first_row, values.size())))
          << source;
    }

    std::vector<B128> masks(rows);
    generate_mask_values(sample.seed, sample.KIND, ~0ULL, masks);
    for (std::size_t row = 0; row < rows; ++row) ASSERT_EQ(masks[row], sample.words[row]);

    const std::vector<B256> weights = test::Random(1).vector<B256>(sample.words.size());
    B256 expected{};
    for (std::size_t p = 0; p < weights.size(); ++p) expected += sample.words[p] * weights[p];
    EXPECT_EQ(WorkerPool(3).run([&] { return sample.set().inner_product(weights); }).value(), expected);
    // Two weights do not match the at least 16 words of the set, and the call must fail instead of
    // summing a prefix.
    EXPECT_EQ(sample.set().inner_product(std::span(weights).first(2)).error().text(), "Invariant violation: fo10");
  }
}

TYPED_TEST(SourcesIn, RegeneratedBlocksAreThoseOfTheWholeCodeword) {
  struct Case {
    std::size_t log_rows, log_sources, log_block, draws;
  };
  const Case cases[] = {
      {0, 4, 0, 9},     // a few single words
      {0, 7, 6, 3},     // blocks longer than the words that are not padding
      {4, 6, 2, 40},    // fewer words than one tile
      {12, 4, 3, 900},  // both stages, in several batches
      {12, 4, 9, 5},    // blocks wider than a tile
      {3, 4, 1, 0},
  };
  for (const auto& [log_rows, log_sources, log_block, draws] : cases) {
    SCOPED_TRACE(testing::Message() << log_rows << " " << log_sources << " " << log_block);
    const SampleSet<TypeParam> sample(log_rows, log_sources);
    std::vector<B128> codeword = sample.words;
    // Four cosets, each as long as the words. For the first case that is 16 words and a codeword
    // of 64.
    codeword.resize(4 * sample.words.size(), B128{});
    AdditiveNtt<B128>::forward(codeword, B128{});

    test::Random random(draws);
    std::vector<std::uint64_t> blocks;
    for (std::size_t i = 0; i < draws; ++i) blocks.push_back(random.below(codeword.size() >> log_block));
    std::ranges::sort(blocks);
    // The blocks are passed in ascending order without repeats, so fewer than draws may remain.
    // With no draws the list and the regenerated output are both empty.
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<B128> expected;
    for (const std::uint64_t block : blocks) {
      for (std::size_t i = 0; i < pow2(log_block); ++i) expected.push_back(codeword[(block << log_block) + i]);
    }

    std::vector<TypeParam> regenerated(expected.size());
    std::vector<TypeParam> last_coset(sample.words.size());
    WorkerPool(3).run([&] {
      ASSERT_TRUE(encode_source_blocks(sample.set(), log_block, blocks, std::span(regenerated), {}));
      // Coset 3 is the last quarter of the codeword, which is compared with the tail below.
      ASSERT_TRUE(encode_coset_block(sample.set(), 3, std::span(last_coset), {}));
    });
    EXPECT_TRUE(lifted(regenerated) == expected);
    EXPECT_TRUE(std::ranges::equal(lifted(last_coset), std::span(codeword).last(last_coset.size())));
  }
}

TEST(ColumnSourceSet, RefusesWhatItCouldNotRead) {
  const std::array<B128, 2> cells{};
  const auto column = [&](ColumnType type) { return ColumnBuffer::of<B128>(type, cells); };
  const auto selection = [&](ColumnType type, std::size_t bit) { return Source::BitSelection{{{column(type), bit}}}; };
  const std::tuple<LaneKind, std::vector<Source>, std::string> cases[] = {
      {LaneKind::B128, std::vector<Source>(3), "ms01"},
      {LaneKind::B32, {{Source::Stored{column(ColumnType::B64)}}}, "ms03"},
      {LaneKind::B64, {{Source::Slice{cells}}}, "ms03"},
      {LaneKind::B32, {{selection(ColumnType::Bit, 32)}}, "ms03"},
      {LaneKind::B64, {{selection(ColumnType::B128, 0)}}, "ms03"},
  };
  for (const auto& [lane, sources, code] : cases) {
    // The set has 2 rows, matching the cells, and room for 2 sources, so the first case fails by
    // its three sources and the others by a source that does not suit the lane.
    EXPECT_EQ(ColumnSourceSet::create(lane, 1, 1, {}, sources).error().text(), "Invariant violation: " + code);
  }
}

}  // namespace
}  // namespace zorvek
