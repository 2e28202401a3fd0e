// Runs of words that are all multiplied by one twiddle. Words are in a field that contains the twiddle's, Scalar.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/bits.h"
#include "field/b256.h"
#include "field/packed.h"

namespace zorvek {

// From this length on, a run pays for preparing its twiddle and fills whole vectors.
inline constexpr std::size_t LONG_RUN = 4;

inline LaneMultiplier<B32> prepare_twiddle(B32 w) { return LaneMultiplier<B32>(w); }
inline LaneMultiplier<B64> prepare_twiddle(B64 w) { return LaneMultiplier<B64>(w); }
inline B128Multiplier prepare_twiddle(B128 w) { return B128Multiplier(w); }
inline B256Multiplier prepare_twiddle(const B256& w) { return B256Multiplier(w); }

// Walks a run of `count` words, a power of two, in batches: one word, or a vector of narrow ones. Calls
// step<Batch>(j, factor) for the batch at word j, where `factor * batch` is the product by w.
template <class Word, class Scalar, class Step>
[[gnu::always_inline]] inline void for_each_batch(std::size_t count, const Scalar& w, const Step& step) {
  if (count < LONG_RUN) {
    for (std::size_t j = 0; j < count; ++j) step.template operator()<Word>(j, w);
  } else if constexpr (WordField<Word>) {
    const auto factor = prepare_twiddle(w);
    using Batch = PackedLanes<Word>;
    for (std::size_t j = 0; j < count; j += Batch::LANES) step.template operator()<Batch>(j, factor);
  } else {
    const auto factor = prepare_twiddle(w);
#pragma GCC unroll 2
    for (std::size_t j = 0; j < count; ++j) step.template operator()<Word>(j, factor);
  }
}

// u += w v, then v += u.
template <class Word, class Scalar>
[[gnu::always_inline]] inline void forward_butterflies(Word* u, Word* v, std::size_t count, const Scalar& w) {
  for_each_batch<Word>(count, w, [=]<class Batch>(std::size_t j, const auto& factor) __attribute__((always_inline)) {
    const auto high = load_unaligned<Batch>(v + j);
    const Batch low = load_unaligned<Batch>(u + j) + factor * high;
    store_unaligned(u + j, low);
    store_unaligned(v + j, high + low);
  });
}

// v += u, then u += w v.
template <class Word, class Scalar>
[[gnu::always_inline]] inline void inverse_butterflies(Word* u, Word* v, std::size_t count, const Scalar& w) {
  for_each_batch<Word>(count, w, [=]<class Batch>(std::size_t j, const auto& factor) __attribute__((always_inline)) {
    const auto low = load_unaligned<Batch>(u + j);
    const Batch high = load_unaligned<Batch>(v + j) + low;
    store_unaligned(u + j, low + factor * high);
    store_unaligned(v + j, high);
  });
}

// out = u + w v: the first half of the forward butterflies, leaving their input as it is.
template <class Word>
void half_butterflies(const Word* u, const Word* v, Word* out, std::size_t count, const Word& w) {
  for_each_batch<Word>(count, w, [=]<class Batch>(std::size_t j, const auto& factor) __attribute__((always_inline)) {
    store_unaligned(out + j, load_unaligned<Batch>(u + j) + factor * load_unaligned<Batch>(v + j));
  });
}

}  // namespace zorvek
