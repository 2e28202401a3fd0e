// The field operations that dominate a proof, on operands in cache. Each reports the product-times of one operation.
#include <benchmark/benchmark.h>

#include "field/packed.h"
#include "field/sequences.h"
#include "field/transpose.h"
#include "product_time.h"
#include "support/random.h"

namespace zorvek::bench {
namespace {

// Small enough for the cache: a list of B128 takes 4 KiB and one of B256 takes 8 KiB.
// transpose_64x64 also needs room for four blocks of 64 words.
constexpr std::size_t COUNT = 256;
// One measured pass is 16 * 256 = 4096 operations, which spreads the cost of the timing over many
// cheap ones.
constexpr std::size_t SWEEPS = 16;

// Times pass(a, b, out), which does COUNT operations on random lists.
template <typename A, typename B, typename Out, typename Pass>
void run(benchmark::State& state, Pass pass) {
  test::Random random;
  auto a = random.next<std::array<A, COUNT>>();
  auto b = random.next<std::array<B, COUNT>>();
  auto out = random.next<std::array<Out, COUNT>>();
  // Handing out the addresses makes the lists visible to ClobberMemory, which otherwise would not
  // have to treat them as read or written.
  for (const void* list : std::array<const void*, 3>{&a, &b, &out}) benchmark::DoNotOptimize(list);

  measure_passes(state, COUNT * SWEEPS, [&] {
    for (std::size_t sweep = 0; sweep < SWEEPS; ++sweep) {
      pass(a, b, out);
      // Forces the stores of this sweep to happen and the next sweep to load its operands again.
      // Without it the compiler could merge sweeps that compute the same values.
      benchmark::ClobberMemory();
    }
  });
}

// The result has the type of the second operand, so a mixed product names the wider field last, as
// in product<B128, B256>.
template <typename A, typename B = A>
void product(benchmark::State& state) {
  run<A, B, B>(state, [](const auto& a, const auto& b, auto& out) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = a[i] * b[i];
  });
}

void product_time_unit(benchmark::State& state) {
  product<B128>(state);
  state.counters["unit_ns"] = product_time() * 1e9;
}

template <typename A, typename B = A>
void dot_product_term(benchmark::State& state) {
  // One call covers all 256 pairs and still counts as COUNT operations, so the reported figure is
  // for a single term. Only out[0] is written.
  run<A, B, B>(state, [](const auto& a, const auto& b, auto& out) { out[0] = dot_product(a, b); });
}

template <typename Multiplier, typename Factor, typename Value>
void butterfly(benchmark::State& state) {
  // Preparing the multiplier happens once, before the timing starts.
  const Multiplier prepared(test::Random(1).next<Factor>());
  run<Value, Value, Value>(state, [&](auto& u, auto& v, auto& /*out*/) {
    // A copy local to the sweep can stay in registers, where the captured object might have to be
    // reloaded after each store to u or v.
    const Multiplier twiddle = prepared;
    for (std::size_t i = 0; i < COUNT; ++i) {
      // The order matters: v takes the updated u. With u = v = twiddle = 1 in a binary field, u
      // becomes 0 and v stays 1. Both lists are overwritten, so each sweep continues from the last
      // one's values.
      u[i] += twiddle * v[i];
      v[i] += u[i];
    }
  });
}

template <typename F>
void packed_butterfly(benchmark::State& state) {
  // An operation here is a whole packed vector under one scalar twiddle, not a single lane.
  butterfly<LaneMultiplier<F>, F, PackedLanes<F>>(state);
}

void to_tower_single(benchmark::State& state) {
  run<B128, B128, TowerB128>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = to_tower(a[i]);
  });
}

void to_tower_list(benchmark::State& state) {
  // Converts the same 256 elements as to_tower_single but in one call, so the two figures show
  // what the list form gains.
  run<B128, B128, TowerB128>(state, [](const auto& a, const auto& /*b*/, auto& out) { to_tower(a, out); });
}

template <typename F>
void lift_cell(benchmark::State& state) {
  run<F, F, B128>(state, [](const auto& a, const auto& /*b*/, auto& out) { lift_block<F>(a.data(), out); });
}

// Cells lifted one at a time, as the loops that read scattered rows do.
template <typename F>
void lift_single(benchmark::State& state) {
  run<F, F, B128>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = lift(a[i]);
  });
}

template <typename F>
void lift_column_cell(benchmark::State& state) {
  run<F, F, B256>(state, [](const auto& a, const auto& /*b*/, auto& out) { lift_column<F>(a.data(), out); });
}

template <typename F>
void lane_to_tower_single(benchmark::State& state) {
  run<F, F, typename F::Word>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = to_tower(a[i]);
  });
}

void b256_batch_invert(benchmark::State& state) {
  run<B256, B256, B256>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    // batch_invert works in place, so the operands are copied in first; otherwise every second
    // sweep would undo the one before. The copy of 8 KiB is part of the measured time.
    out = a;
    benchmark::DoNotOptimize(batch_invert(out));
  });
}

void b256_inverse(benchmark::State& state) {
  run<B256, B256, B256>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = inverse(a[i]);
  });
}

void transpose_64x64(benchmark::State& state) {
  run<std::uint64_t, std::uint64_t, std::uint64_t>(state, [](const auto& a, const auto& /*b*/, auto& out) {
    // An operation is a full 64x64 transposition. The index cycles through the four blocks that
    // fit in 256 words: i = 5 reads and writes words 64 to 127.
    for (std::size_t i = 0; i < COUNT; ++i) transpose_bits_64x64(&a[64 * (i % 4)], &out[64 * (i % 4)]);
  });
}

BENCHMARK(product_time_unit);
BENCHMARK(product<B128, B256>);
BENCHMARK(product<B256>);
BENCHMARK(dot_product_term<B128>);
BENCHMARK(dot_product_term<B128, B256>);
BENCHMARK(dot_product_term<B256>);
BENCHMARK(butterfly<B128Multiplier, B128, B128>);
BENCHMARK(butterfly<B256Multiplier, B256, B256>);
BENCHMARK(product<PackedB8x16>);
BENCHMARK(product<PackedB16x8>);
BENCHMARK(product<PackedB32x4>);
BENCHMARK(product<PackedB64x2>);
BENCHMARK(packed_butterfly<B8>);
BENCHMARK(packed_butterfly<B16>);
BENCHMARK(packed_butterfly<B32>);
BENCHMARK(packed_butterfly<B64>);
BENCHMARK(to_tower_single);
BENCHMARK(to_tower_list);
BENCHMARK(lift_cell<B8>);
BENCHMARK(lift_cell<B16>);
BENCHMARK(lift_cell<B32>);
BENCHMARK(lift_cell<B64>);
BENCHMARK(lift_column_cell<B8>);
BENCHMARK(lift_column_cell<B64>);
BENCHMARK(lift_single<B8>);
BENCHMARK(lift_single<B16>);
BENCHMARK(lift_single<B32>);
BENCHMARK(lift_single<B64>);
BENCHMARK(lane_to_tower_single<B8>);
BENCHMARK(lane_to_tower_single<B32>);
BENCHMARK(lane_to_tower_single<B64>);
BENCHMARK(b256_batch_invert);
BENCHMARK(b256_inverse);
BENCHMARK(transpose_64x64);

}  // namespace
}  // namespace zorvek::bench
