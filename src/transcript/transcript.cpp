/*
 * Derives challenges from what was absorbed before them, with one running BLAKE3 state, `hasher_`.
 * An absorb appends a padded label and then its data; a draw appends a label, takes the digest and
 * feeds it back. The order of calls is thus part of the result. The B256 overloads convert to and
 * from tower coordinates, so the hash sees one representation of an element.
 */
#include "transcript/transcript.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zorvek {
namespace {

// Draws are cast from Digest to TowerB256 and elements absorbed as Digest, which needs equal
// sizes.
static_assert(sizeof(TowerB256) == sizeof(Digest));

// 1 MiB of elements, a whole number of the hash's eight-chunk groups.
constexpr std::size_t CONVERTED_RUN = std::size_t{1} << 15;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> bytes_of(std::span<const TowerB256> elements) {
  return {reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size_bytes()};
}

void feed_padded(Blake3& hasher, std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> ZEROS{};
  // Negating the unsigned size wraps modulo a multiple of 8, so the remainder is the number of
  // zeros missing: 3 for the five bytes of "r_bus", 0 for the eight of "bus_beta".
  hasher.update(bytes).update(std::span(ZEROS).first(-bytes.size() % 8));
}

}  // namespace

Transcript::Transcript(std::span<const std::uint8_t> transcript_label) {
  absorb_bytes(TRANSCRIPT_DOMAIN, transcript_label);
}

Transcript::Transcript(std::string_view transcript_label) : Transcript(bytes_of(transcript_label)) {}

void Transcript::absorb_bytes(std::string_view label, std::span<const std::uint8_t> data) {
  // The length goes first because padding hides it: without it, data with and without a trailing
  // zero byte could hash alike.
  absorb_u64(label, data.size());
  feed_padded(hasher_, data);
}

void Transcript::absorb_bytes(std::string_view label, std::string_view data) { absorb_bytes(label, bytes_of(data)); }

void Transcript::absorb_u64(std::string_view label, std::uint64_t value) {
  feed_padded(hasher_, bytes_of(label));
  hasher_.update(std::bit_cast<std::array<std::uint8_t, 8>>(value));
}

void Transcript::absorb_element(std::string_view label, const TowerB256& element) {
  feed_padded(hasher_, bytes_of(label));
  hasher_.update(std::bit_cast<Digest>(element));
}

void Transcript::absorb_elements(std::string_view label, std::span<const TowerB256> elements) {
  absorb_u64(label, elements.size());
  // Needs no padding, as 32-byte elements keep the input a multiple of 8 bytes.
  hasher_.update(bytes_of(elements));
}

void Transcript::absorb_element(std::string_view label, const B256& element) {
  absorb_element(label, to_tower(element));
}

Result<void> Transcript::absorb_elements(std::string_view label, std::span<const B256> elements, CancelFlag cancel) {
  absorb_u64(label, elements.size());
  // Converted a run at a time: the hash reads the same bytes, and a long list needs no copy of its own.
  std::vector<TowerB256> converted(std::min(elements.size(), CONVERTED_RUN));
  // 70000 elements go in runs of 32768, 32768 and 4464. An empty list makes `converted` empty too,
  // but then the loop body never runs.
  for (std::size_t start = 0; start < elements.size(); start += converted.size()) {
    // Cancelling does not undo the label, the count and the runs already absorbed.
    ZORVEK_TRY(cancel.poll());
    const auto run = elements.subspan(start, std::min(converted.size(), elements.size() - start));
    std::ranges::transform(run, converted.begin(), [](const B256& element) { return to_tower(element); });
    hasher_.update(bytes_of(std::span<const TowerB256>(converted).first(run.size())));
  }
  return {};
}

Digest Transcript::challenge_bytes(std::string_view label) {
  feed_padded(hasher_, bytes_of(label));
  const Digest drawn = hasher_.finalize();
  // Feeding the digest back makes a second draw under the same label differ from the first.
  hasher_.update(drawn);
  return drawn;
}

TowerB256 Transcript::challenge(std::string_view label) { return std::bit_cast<TowerB256>(challenge_bytes(label)); }

B256 Transcript::challenge_element(std::string_view label) { return from_tower(challenge(label)); }

std::vector<B256> Transcript::challenge_elements(std::string_view label, std::size_t count) {
  std::vector<B256> elements(count);
  for (B256& element : elements) element = challenge_element(label);
  return elements;
}

Result<std::vector<std::uint64_t>> Transcript::sample_indices(std::string_view label, std::size_t count,
                                                              std::uint64_t bound, CancelFlag cancel) {
  // A zero bound would make the remainder below undefined.
  if (bound == 0) return fail(TranscriptError::EmptyRange{});
  std::vector<std::uint64_t> indices(count);
  std::array<std::uint64_t, 4> words{};
  for (std::size_t i = 0; i < count; ++i) {
    ZORVEK_TRY(cancel.poll());
    // One digest serves four indices: a `count` of 6 draws two and drops the last two words. With
    // a bound of 1024 an index is the low 10 bits of its word. Indices may repeat and come
    // unsorted.
    if (i % words.size() == 0) words = std::bit_cast<decltype(words)>(challenge_bytes(label));
    indices[i] = words[i % words.size()] % bound;
  }
  return indices;
}

}  // namespace zorvek
