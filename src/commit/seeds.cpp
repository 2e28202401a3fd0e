/*
 * Derives child seeds by hashing a parent seed, a label and a suffix, which is either a transcript
 * challenge or an index.
 */
#include "commit/seeds.h"

#include <array>
#include <bit>
#include <span>

#include "platform/blake3.h"
#include "transcript/transcript.h"

namespace zorvek {
namespace {

Seed hash_seed(const Seed& seed, std::string_view label, std::span<const std::uint8_t> suffix) {
  Digest digest = Blake3().update(seed).update(label).update(suffix).finalize();
  const Seed derived(digest);
  // The digest holds the same bytes as the new seed, so this copy is wiped before it goes out of
  // scope.
  wipe(digest.data(), digest.size());
  return derived;
}

}  // namespace

Seed derive_pad_seed(const Seed& seed, const Transcript& transcript, std::string_view label) {
  Transcript copy = transcript;
  return hash_seed(seed, label, copy.challenge_bytes("otp_binding"));
}

Seed derive_labelled_seed(const Seed& seed, std::string_view label, std::uint64_t index) {
  return hash_seed(seed, label, std::bit_cast<std::array<std::uint8_t, 8>>(index));
}

}  // namespace zorvek
