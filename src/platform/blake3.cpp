// BLAKE3 cuts a message into chunks of 1024 bytes and a chunk into blocks of 64. Compressing a chunk's blocks in turn
// gives its chaining value; the chunks are the leaves of a binary tree whose left subtrees are complete, and a parent
// is the compression of its children's two values. The last compression carries the flag ROOT and gives the digest.
//
// The compression function is written once over a type `Word`: a 32-bit word, or eight of them in `WordLanes`, which
// hashes eight messages, or eight chunks of one message, side by side.
#include "platform/blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/check.h"
#include "base/secret.h"
#include "platform/word_lanes.h"

namespace zorvek {
namespace {

constexpr std::size_t BLOCK_BYTES = 64;
constexpr std::size_t CHUNK_BYTES = 1024;
constexpr std::size_t LANES = HASH_BATCH_LANES;

constexpr std::uint32_t CHUNK_START = 1;
constexpr std::uint32_t CHUNK_END = 2;
constexpr std::uint32_t PARENT = 4;
constexpr std::uint32_t ROOT = 8;

template <class Word>
using Value = std::array<Word, 8>;
template <class Word>
using Block = std::array<Word, 16>;

constexpr Value<std::uint32_t> IV = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                     0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// SCHEDULE[r][i] is the block word that round r uses in place i.
constexpr std::size_t ROUNDS = 7;
constexpr auto SCHEDULE = [] {
  constexpr std::array<std::size_t, 16> PERMUTATION = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  std::array<std::array<std::size_t, 16>, ROUNDS> schedule{};
  for (std::size_t round = 0; round < ROUNDS; ++round) {
    for (std::size_t i = 0; i < 16; ++i) schedule[round][i] = round == 0 ? i : schedule[round - 1][PERMUTATION[i]];
  }
  return schedule;
}();

template <class Word>
Word broadcast(std::uint32_t value) {
  return Word{} + value;
}

template <class Word>
Value<Word> initial_value() {
  Value<Word> value;
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = broadcast<Word>(IV[i]);
  return value;
}

template <class Word>
[[gnu::always_inline]] inline void mix(Word& a, Word& b, Word& c, Word& d, const Word& x, const Word& y) {
  a = a + x + b;
  d = rotate_right<16>(d ^ a);
  c = c + d;
  b = rotate_right<12>(b ^ c);
  a = a + y + b;
  d = rotate_right<8>(d ^ a);
  c = c + d;
  b = rotate_right<7>(b ^ c);
}

// Mixes the columns of the 4 x 4 state, then its diagonals.
template <std::size_t ROUND, class Word>
[[gnu::always_inline]] inline void mix_round(Block<Word>& v, const Block<Word>& m) {
  constexpr auto S = SCHEDULE[ROUND];
  mix(v[0], v[4], v[8], v[12], m[S[0]], m[S[1]]);
  mix(v[1], v[5], v[9], v[13], m[S[2]], m[S[3]]);
  mix(v[2], v[6], v[10], v[14], m[S[4]], m[S[5]]);
  mix(v[3], v[7], v[11], v[15], m[S[6]], m[S[7]]);
  mix(v[0], v[5], v[10], v[15], m[S[8]], m[S[9]]);
  mix(v[1], v[6], v[11], v[12], m[S[10]], m[S[11]]);
  mix(v[2], v[7], v[8], v[13], m[S[12]], m[S[13]]);
  mix(v[3], v[4], v[9], v[14], m[S[14]], m[S[15]]);
}

// The 64-bit number of a chunk within its message; 0 for a parent.
template <class Word>
struct Counter {
  Word low{};
  Word high{};
};

Counter<std::uint32_t> counter_of(std::uint64_t chunk) {
  return {static_cast<std::uint32_t>(chunk), static_cast<std::uint32_t>(chunk >> 32)};
}

// The counters `first`, `first + step`, ... in the eight lanes.
Counter<WordLanes> lane_counters(std::uint64_t first, std::uint64_t step) {
  return {WordLanes::of([&](std::size_t lane) { return counter_of(first + lane * step).low; }),
          WordLanes::of([&](std::size_t lane) { return counter_of(first + lane * step).high; })};
}

template <class Word>
[[gnu::noinline]] void compress(Value<Word>& h, const Block<Word>& block, const Counter<Word>& counter,
                                std::size_t block_len, std::uint32_t flags) {
  // clang-format off
  Block<Word> v = {h[0], h[1], h[2], h[3],
                   h[4], h[5], h[6], h[7],
                   broadcast<Word>(IV[0]), broadcast<Word>(IV[1]), broadcast<Word>(IV[2]), broadcast<Word>(IV[3]),
                   counter.low, counter.high, broadcast<Word>(static_cast<std::uint32_t>(block_len)),
                   broadcast<Word>(flags)};
  // clang-format on
  mix_round<0>(v, block);
  mix_round<1>(v, block);
  mix_round<2>(v, block);
  mix_round<3>(v, block);
  mix_round<4>(v, block);
  mix_round<5>(v, block);
  mix_round<6>(v, block);
  h = {v[0] ^ v[8], v[1] ^ v[9], v[2] ^ v[10], v[3] ^ v[11], v[4] ^ v[12], v[5] ^ v[13], v[6] ^ v[14], v[7] ^ v[15]};
}

template <class Word>
Value<Word> parent_value(const Value<Word>& left, const Value<Word>& right, std::uint32_t root_flag) {
  Block<Word> block;
  std::ranges::copy(left, block.begin());
  std::ranges::copy(right, block.begin() + 8);
  Value<Word> value = initial_value<Word>();
  compress(value, block, {}, BLOCK_BYTES, PARENT | root_flag);
  return value;
}

// Eight inputs of one length; lane j hashes the bytes from element j.
using LaneInputs = std::array<const std::uint8_t*, LANES>;

// The `len` bytes at `offset` of each input, zero-filled to a block. Reads nothing beyond them.
Block<WordLanes> load_block(const LaneInputs& in, std::size_t offset, std::size_t len) {
  Block<WordLanes> block;
#pragma GCC unroll 4
  for (std::size_t at = 0; at < BLOCK_BYTES; at += sizeof(WordVector)) {
    std::array<WordVector, 4> low{};
    std::array<WordVector, 4> high{};
    if (at + sizeof(WordVector) <= len) {
      const auto load = [&](std::size_t lane) { return load_unaligned<WordVector>(in[lane] + offset + at); };
      low = transpose_words(load(0), load(1), load(2), load(3));
      high = transpose_words(load(4), load(5), load(6), load(7));
    }
    for (std::size_t i = 0; i < low.size(); ++i) block[at / 4 + i] = {low[i], high[i]};
  }
  for (std::size_t at = len - len % sizeof(WordVector); at < len; ++at) {
    const auto placed_byte = [&](std::size_t lane) { return std::uint32_t{in[lane][offset + at]} << (8 * (at % 4)); };
    block[at / 4] = block[at / 4] ^ WordLanes::of(placed_byte);
  }
  return block;
}

// The values of eight chunks: the `len` <= 1024 bytes at `offset` of each input.
Value<WordLanes> chunk_values(const LaneInputs& in, std::size_t offset, std::size_t len,
                              const Counter<WordLanes>& counter, std::uint32_t root_flag) {
  Value<WordLanes> value = initial_value<WordLanes>();
  std::uint32_t flags = CHUNK_START;
  for (; len > BLOCK_BYTES; offset += BLOCK_BYTES, len -= BLOCK_BYTES) {
    compress(value, load_block(in, offset, BLOCK_BYTES), counter, BLOCK_BYTES, std::exchange(flags, 0));
  }
  compress(value, load_block(in, offset, len), counter, len, flags | CHUNK_END | root_flag);
  return value;
}

// The values of the subtrees over the `len` bytes at `offset` of eight messages.
Value<WordLanes> subtree_values(const LaneInputs& in, std::size_t offset, std::size_t len, std::uint32_t root_flag) {
  if (len <= CHUNK_BYTES) return chunk_values(in, offset, len, lane_counters(offset / CHUNK_BYTES, 0), root_flag);
  const std::size_t left = std::bit_floor(len - 1);
  return parent_value(subtree_values(in, offset, left, 0), subtree_values(in, offset + left, len - left, 0), root_flag);
}

// Each lane's own eight words.
std::array<Value<std::uint32_t>, LANES> separate_lanes(const Value<WordLanes>& value) {
  std::array<std::array<WordVector, 2>, LANES> lanes;
  for (std::size_t half = 0; half < 2; ++half) {
    const WordLanes* words = &value[4 * half];
    const auto low = transpose_words(words[0].low, words[1].low, words[2].low, words[3].low);
    const auto high = transpose_words(words[0].high, words[1].high, words[2].high, words[3].high);
    for (std::size_t j = 0; j < 4; ++j) {
      lanes[j][half] = low[j];
      lanes[4 + j][half] = high[j];
    }
  }
  return std::bit_cast<std::array<Value<std::uint32_t>, LANES>>(lanes);
}

}  // namespace

Blake3::Blake3() : chunk_value_(IV) {}

Blake3::~Blake3() { wipe(this, sizeof(*this)); }

Blake3& Blake3::update(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (block_len_ == BLOCK_BYTES) compress_buffered_block();
    std::size_t taken = LANES * CHUNK_BYTES;
    if (block_len_ == 0 && blocks_done_ == 0 && bytes.size() >= taken) {
      absorb_eight_chunks(bytes.data());
    } else {
      merge_subtrees();
      taken = std::min(BLOCK_BYTES - block_len_, bytes.size());
      std::memcpy(reinterpret_cast<std::uint8_t*>(block_.data()) + block_len_, bytes.data(), taken);
      block_len_ += taken;
    }
    bytes = bytes.subspan(taken);
  }
  return *this;
}

void Blake3::absorb_eight_chunks(const std::uint8_t* bytes) {
  LaneInputs chunks;
  for (std::size_t lane = 0; lane < LANES; ++lane) chunks[lane] = bytes + lane * CHUNK_BYTES;
  for (const auto& chunk : separate_lanes(chunk_values(chunks, 0, CHUNK_BYTES, lane_counters(chunks_done_, 1), 0))) {
    push_chunk(chunk);
  }
}

void Blake3::compress_buffered_block() {
  const bool ends_chunk = blocks_done_ + 1 == CHUNK_BYTES / BLOCK_BYTES;
  const std::uint32_t flags = (blocks_done_ == 0 ? CHUNK_START : 0) | (ends_chunk ? CHUNK_END : 0);
  compress(chunk_value_, block_, counter_of(chunks_done_), BLOCK_BYTES, flags);
  block_ = {};
  block_len_ = 0;
  ++blocks_done_;
  if (ends_chunk) {
    push_chunk(std::exchange(chunk_value_, IV));
    blocks_done_ = 0;
  }
}

void Blake3::push_chunk(const ChainingValue& chunk) {
  merge_subtrees();
  subtrees_[subtree_count_++] = chunk;
  ++chunks_done_;
}

// Leaves one subtree for each set bit of the chunk count. Only called when more input follows: none is the root.
void Blake3::merge_subtrees() {
  for (; std::cmp_greater(subtree_count_, std::popcount(chunks_done_)); --subtree_count_) {
    subtrees_[subtree_count_ - 2] = parent_value(subtrees_[subtree_count_ - 2], subtrees_[subtree_count_ - 1], 0);
  }
}

Digest Blake3::finalize() const {
  std::size_t to_the_left = subtree_count_;
  ChainingValue value = chunk_value_;
  if (block_len_ == 0 && to_the_left != 0) {
    value = subtrees_[--to_the_left];  // the input ended with `absorb_eight_chunks`
  } else {
    const std::uint32_t flags = (blocks_done_ == 0 ? CHUNK_START : 0) | CHUNK_END | (to_the_left == 0 ? ROOT : 0);
    compress(value, block_, counter_of(chunks_done_), block_len_, flags);
  }
  while (to_the_left-- != 0) value = parent_value(subtrees_[to_the_left], value, to_the_left == 0 ? ROOT : 0);
  const auto digest = std::bit_cast<Digest>(value);
  wipe(&value, sizeof(value));  // the digest of a seed is a seed
  return digest;
}

Digest blake3(std::span<const std::uint8_t> bytes) { return Blake3().update(bytes).finalize(); }

void hash_batch(std::span<const std::uint8_t> messages, std::size_t msg_len, std::span<Digest> digests) {
  ZORVEK_CHECK(msg_len == 0 || digests.size() <= messages.size() / msg_len, "hash_batch: too few messages");
  for (std::size_t first = 0; first < digests.size(); first += LANES) {
    const std::size_t count = std::min(LANES, digests.size() - first);
    LaneInputs in;  // lanes left over at the end repeat the last message
    for (std::size_t lane = 0; lane < LANES; ++lane) {
      in[lane] = messages.data() + (first + std::min(lane, count - 1)) * msg_len;
    }
    const auto values = separate_lanes(subtree_values(in, 0, msg_len, ROOT));
    for (std::size_t lane = 0; lane < count; ++lane) digests[first + lane] = std::bit_cast<Digest>(values[lane]);
  }
}

}  // namespace zorvek
