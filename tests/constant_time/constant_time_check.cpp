// Secret values choose no branch and no memory address in the field arithmetic, the basis changes, the lifts, the
// packed lanes, the transposes and the hashing.
//
// Run it as `valgrind --tool=memcheck --error-exitcode=1 constant_time_check`. Each probe marks the values it feeds in
// as undefined memory, so memcheck reports any conditional jump and any address that depends on them. Results are
// marked defined before they are folded into a checksum, so that this program's own use of them reports nothing.
// Lengths, positions and the twiddles of transforms are public and stay defined.
#include <valgrind/memcheck.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "field/b128.h"
#include "field/b256.h"
#include "field/lane.h"
#include "field/packed.h"
#include "field/packed_ntt.h"
#include "field/sequences.h"
#include "field/tower.h"
#include "field/transpose.h"
#include "platform/aes.h"
#include "platform/blake3.h"

namespace zorvek {
namespace {

// Fixed seed, shared by the probes: each one draws where the previous one stopped, so adding or
// reordering probes changes the inputs of those that follow.
std::mt19937_64 random_words(20261229);
// Printed at the end of main, which makes the probed results observable and keeps the computations
// from being dropped as unused.
std::uint64_t checksum = 0;

// Random bytes, then undefined to memcheck.
template <typename T>
void make_secret(T* values, std::size_t count = 1) {
  // The values are overwritten byte by byte, which is only allowed for trivially copyable types.
  static_assert(std::is_trivially_copyable_v<T>);
  auto* bytes = reinterpret_cast<unsigned char*>(values);
  for (std::size_t i = 0; i < count * sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(random_words());
  // Has to follow the writes above: storing a defined byte makes that byte defined again.
  VALGRIND_MAKE_MEM_UNDEFINED(values, count * sizeof(T));
}

template <typename T>
T secret() {
  // Memcheck carries the undefined state along with copies, so the value is still secret in the
  // caller after the return.
  T value;
  make_secret(&value);
  return value;
}

template <typename T, std::size_t N>
std::array<T, N> secrets() {
  std::array<T, N> values;
  make_secret(values.data(), N);
  return values;
}

template <typename T>
std::vector<T> secrets(std::size_t count) {
  std::vector<T> values(count);
  make_secret(values.data(), count);
  return values;
}

// Marks a result defined and folds it into the checksum.
void publish_bytes(const void* data, std::size_t size) {
  // Only this copy is marked defined. The caller's value stays undefined, so a probe can publish
  // it and go on computing with it as a secret. Copying undefined bytes reports nothing, since the
  // addresses and the size are defined.
  std::vector<unsigned char> copy(size);
  std::memcpy(copy.data(), data, size);
  VALGRIND_MAKE_MEM_DEFINED(copy.data(), size);
  // Multiplication binds tighter than ^, so each byte is XORed in after the running value is
  // multiplied modulo 2^64, and the result depends on the order of the bytes.
  for (const unsigned char byte : copy) checksum = checksum * 0x100000001B3 ^ byte;
}

template <typename T>
void publish(const T& value) {
  publish_bytes(&value, sizeof value);
}

template <typename T>
void publish(std::span<const T> values) {
  publish_bytes(values.data(), values.size_bytes());
}

// More specialised than the overload for a plain value, which would fold in the vector object with
// its pointers instead of the elements.
template <typename T>
void publish(const std::vector<T>& values) {
  publish(std::span<const T>(values));
}

// Counts that cover whole steps of 16 values and a rest.
constexpr std::size_t CELLS = 37;

// Maps CELLS secret values of In to as many of Out with map(inputs, outputs), and publishes the outputs.
template <typename In, typename Out, typename Map>
void map_block(Map map) {
  // The inputs are passed as a bare pointer, so the output span is what carries the length; both
  // sides must hold CELLS values.
  const auto inputs = secrets<In>(CELLS);
  std::vector<Out> out(CELLS);
  map(inputs.data(), std::span(out));
  publish(out);
}

// One named check. main runs it and charges to its name the memcheck reports that appear
// meanwhile.
struct Probe {
  std::string name;
  std::function<void()> run;
};

// Appends the probes for one cell type. Lifts and the embedding into B128 are probed for each F;
// the rest needs a word type and is compiled only where WordField<F> holds.
template <CellType F>
void lane_probes(std::vector<Probe>& probes, const char* name) {
  const auto add = [&](const char* what, std::function<void()> probe) {
    // The full name is built here, while the arguments are alive. The probes capture nothing, so
    // they can run after this function has returned.
    probes.push_back({std::string(what) + " of " + name, std::move(probe)});
  };
  add("lift", [] { publish(lift(secret<F>())); });
  add("lift_block", [] { map_block<F, B128>([](const F* cells, auto out) { lift_block<F>(cells, out); }); });
  add("lift_column", [] { map_block<F, B256>([](const F* cells, auto out) { lift_column<F>(cells, out); }); });
  add("embed_block into B128",
      [] { map_block<F, B128>([](const F* cells, auto out) { embed_block<B128, F>(cells, out); }); });
  if constexpr (WordField<F>) {
    using Word = typename F::Word;
    add("product", [] { publish(secret<F>() * secret<F>()); });
    add("inverse", [] { publish(inverse(secret<F>())); });
    add("to_tower", [] { publish(to_tower(secret<F>())); });
    add("lane_from_tower", [] { publish(lane_from_tower<F>(secret<Word>())); });
    add("tower_bit", [] {
      const F cell = secret<F>();
      // The position is a public loop counter; only the cell is secret, so indexing by position is
      // allowed while a branch on the bit read is not.
      for (std::size_t position = 0; position < F::BITS; ++position) publish(tower_bit(cell, position));
    });
    add("absolute_trace", [] { publish(absolute_trace(secret<F>())); });
    add("to_tower_block", [] { map_block<F, Word>([](const F* cells, auto out) { to_tower_block<F>(cells, out); }); });
    add("lane_from_tower_block",
        [] { map_block<Word, F>([](const Word* words, auto out) { lane_from_tower_block<F>(words, out); }); });
    add("embed from Bit and B8", [] {
      publish(embed<F>(secret<Bit>()));
      publish(embed<F>(secret<B8>()));
      const auto bits = secrets<Bit>(CELLS);
      std::vector<F> out(CELLS);
      embed_block<F, Bit>(bits.data(), out);
      publish(out);
      // For an 8-bit F this would embed B8 into itself, so only wider fields run it.
      if constexpr (F::BITS > 8) {
        const auto bytes = secrets<B8>(CELLS);
        embed_block<F, B8>(bytes.data(), out);
        publish(out);
      }
    });
    add("packed product", [] {
      // Packed by packed first, then one scalar against a packed operand, since the two go through
      // different operators.
      publish(PackedLanes<F>{{secret<V128>()}} * PackedLanes<F>{{secret<V128>()}});
      publish(secret<F>() * PackedLanes<F>{{secret<V128>()}});
    });
    add("LaneMultiplier", [] {
      const LaneMultiplier<F> factor(secret<F>());
      publish(factor * PackedLanes<F>{{secret<V128>()}});
    });
    add("packed transforms", [] {
      // The domain is public; the values are not.
      constexpr std::size_t WORDS = 2 * PackedLanes<F>::LANES;
      std::vector<F> omega(2 * WORDS);
      for (F& point : omega) point = {static_cast<Word>(random_words())};
      const auto stripes = secrets<F>(WORDS * PackedLanes<F>::LANES);
      std::vector<PackedLanes<F>> words(WORDS);
      pack_transposed<F>(stripes.data(), words);
      // Works in place, and its output, still undefined, is the input of the forward transform
      // below, so both directions run on secret values.
      packed_ntt_inverse<F>(words, omega);
      std::vector<F> out(stripes.size());
      packed_ntt_forward<F>(words, omega, WORDS, out.data());
      publish(out);
    });
  }
}

// Builds the list in a fixed order: the probes of each cell type first, then those of the wide
// fields, sequences, transposes and hashing.
std::vector<Probe> all_probes() {
  std::vector<Probe> probes;
  lane_probes<Bit>(probes, "Bit");
  lane_probes<B8>(probes, "B8");
  lane_probes<B16>(probes, "B16");
  lane_probes<B32>(probes, "B32");
  lane_probes<B64>(probes, "B64");
  lane_probes<B128>(probes, "B128");
  const auto add = [&](const char* name, std::function<void()> probe) { probes.push_back({name, std::move(probe)}); };

  add("embed between lane fields", [] {
    publish(embed<B64>(secret<B32>()));
    publish(embed<B64>(secret<B16>()));
    publish(embed<B32>(secret<B16>()));
    std::vector<B64> wide(CELLS);
    // The temporary vector lives until the end of the full expression, so its pointer stays valid
    // during the call.
    embed_block<B64, B32>(secrets<B32>(CELLS).data(), wide);
    publish(wide);
    embed_block<B64, B16>(secrets<B16>(CELLS).data(), wide);
    publish(wide);
    std::vector<B32> middle(CELLS);
    embed_block<B32, B16>(secrets<B16>(CELLS).data(), middle);
    publish(middle);
  });
  add("B128 arithmetic", [] {
    const B128 a = secret<B128>();
    const B128 b = secret<B128>();
    publish(a * b);
    publish(square(a));
    publish(inverse(a));
    publish(inverse(B128::zero() + secret<B128>()));
    // Mixes a product and a plain value before the single reduction, so add_product, add and
    // reduce all see secret operands.
    B128Accumulator sum;
    sum.add_product(a, b);
    sum.add(b);
    publish(sum.reduce());
    publish(B128Multiplier(a) * b);
    publish(PackedB128x4::broadcast(a) * PackedB128x4::broadcast(b));
    publish(LaneMultiplier<B128>(a) * PackedB128x4::broadcast(b));
  });
  add("B256 arithmetic", [] {
    const B256 a = secret<B256>();
    const B256 b = secret<B256>();
    const B128 c = secret<B128>();
    publish(a * b);
    publish(c * b);
    publish(square(a));
    publish(inverse(a));
    MixedAccumulator mixed;
    mixed.add_product(c, b);
    mixed.add(a);
    publish(mixed.reduce());
    B256Accumulator sum;
    sum.add_product(a, b);
    // The full accumulator also takes a B128 factor, an overload separate from the product of two
    // B256 values above.
    sum.add_product(c, a);
    sum.add(b);
    publish(sum.reduce());
    const B256Multiplier factor(a);
    publish(factor * b);
    publish(factor * c);
  });
  add("tower coordinates of B128 and B256", [] {
    const B256 value = secret<B256>();
    publish(to_tower(value.lo));
    publish(to_tower(value));
    publish(from_tower(secret<TowerB128>()));
    publish(from_tower(secret<TowerB256>()));
    publish(tower_mul(secret<TowerB256>(), secret<TowerB256>()));
    publish(tower_invert(secret<TowerB256>()));
    publish(tower_mul(secret<TowerB128>(), secret<TowerB128>()));
    publish(tower_invert(secret<TowerB128>()));
    publish(absolute_trace(value.lo));
    const auto values = secrets<B256>(CELLS);
    publish(to_tower(values));
    const auto coordinates = secrets<TowerB256>(CELLS);
    publish(from_tower(coordinates));
  });
  add("sequences", [] {
    const auto a = secrets<B256>(CELLS);
    const auto b = secrets<B256>(CELLS);
    const auto c = secrets<B128>(CELLS);
    publish(dot_product(a, b));
    publish(dot_product(c, b));
    publish(dot_product(c, c));
    publish(geometric_sequence(a[0], a[1], CELLS));
    // The lengths 5 and 7 are public and give 35 products.
    publish(tensor_product(std::span(a).first(5), std::span(b).first(7)));
  });
  add("batch_invert", [] {
    // Which values are zero is as secret as the values.
    auto wide = secrets<B256>(CELLS);
    auto narrow = secrets<B128>(CELLS);
    // Clears indices 0, 5, ..., 35, which is 8 of the 37 values, so the inversion meets zeros
    // among other values.
    for (std::size_t i = 0; i < CELLS; i += 5) {
      std::memset(&wide[i], 0, sizeof wide[i]);
      std::memset(&narrow[i], 0, sizeof narrow[i]);
    }
    // The memset calls stored defined zeros. Without marking the arrays again, a branch on one of
    // those zeros would go unreported.
    VALGRIND_MAKE_MEM_UNDEFINED(wide.data(), wide.size() * sizeof(B256));
    VALGRIND_MAKE_MEM_UNDEFINED(narrow.data(), narrow.size() * sizeof(B128));
    // Inverts in place and returns whether the input was free of zeros. That flag depends on
    // secrets too, so it is published like the values.
    publish(batch_invert(wide));
    publish(wide);
    publish(batch_invert(narrow));
    publish(narrow);
  });
  add("transposes", [] {
    auto block = secrets<std::uint64_t, 64>();
    transpose_bits_64x64(block);
    publish(block);
    publish(transpose_bits_8x8(secret<std::uint64_t>()));
    auto rows = secrets<V128, 8>();
    transpose_bits_8x8(rows);
    publish(rows);
    auto lanes = secrets<V128, 16>();
    transpose_lanes<8>(lanes);
    publish(lanes);
  });
  add("BLAKE3", [] {
    const auto bytes = secrets<std::uint8_t>(5000);
    publish(blake3(bytes));
    Blake3 hasher;
    // The cut at 77 is no multiple of the 64-byte BLAKE3 block, so the second update starts inside
    // a block. The 5000 bytes make four full chunks of 1024 and a rest of 904.
    hasher.update(std::span(bytes).first(77)).update(std::span(bytes).subspan(77));
    publish(hasher.finalize());
    std::vector<Digest> digests(11);
    // Hashes 11 messages of 300 bytes each, laid end to end in the first 3300 bytes.
    hash_batch(std::span(bytes).first(11 * 300), 300, digests);
    publish(digests);
  });
  add("AES-128", [] {
    AesRoundKeys keys;
    // The key is secret as well, so the key expansion is probed and the round keys it writes are
    // undefined during the encryption.
    aes128_expand_key(secret<V128>(), keys);
    auto blocks = secrets<V128, 8>();
    aes128_encrypt(keys, blocks);
    publish(blocks);
  });
  return probes;
}

}  // namespace
}  // namespace zorvek

// Runs the probes one after another and goes on after a failure, so one run names each failing
// probe. Exits with 0 if none failed, 1 if some did and 2 if not run under valgrind.
int main() {
  using namespace zorvek;
  // Outside valgrind the marking requests do nothing and the error count stays zero, so every
  // probe would seem to pass.
  if (RUNNING_ON_VALGRIND == 0) {
    std::fprintf(stderr, "constant_time_check: run this under valgrind --tool=memcheck --error-exitcode=1\n");
    return 2;
  }
  std::size_t failed = 0;
  std::size_t count = 0;
  for (const auto& [name, probe] : all_probes()) {
    // The count is a running total for the process, so the difference across the call belongs to
    // this probe alone.
    const unsigned before = VALGRIND_COUNT_ERRORS;
    probe();
    const unsigned reports = VALGRIND_COUNT_ERRORS - before;
    ++count;
    if (reports != 0) {
      ++failed;
      std::fprintf(stderr, "constant_time_check: %s: %u reports of a branch or an address that depends on a secret\n",
                   name.c_str(), reports);
    }
  }
  std::printf("constant_time_check: %zu passed, %zu failed (checksum %016llx)\n", count - failed, failed,
              static_cast<unsigned long long>(checksum));
  return failed == 0 ? 0 : 1;
}
