// The layers are ordered for the cache. The low ones run chunk by chunk. The upper ones run in groups: the blocks of a
// group's top layer are cut into columns, of the half size of its bottom layer, and the group's butterflies only ever
// pair the same row of two columns. So a tile, a few rows of every column, goes through the whole group at once.
#include "encoding/additive_ntt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "base/bits.h"
#include "base/check.h"
#include "encoding/butterfly.h"
#include "encoding/cantor_basis.h"
#include "field/linear_map.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t LOW_LAYERS = 11;
constexpr std::size_t GROUP_LAYERS = 5;
constexpr std::size_t TILE_COLUMN_BYTES = 4096;
constexpr std::size_t TASK_BYTES = std::size_t{128} << 10;

// omega(2E) for the blocks E of a chunk. Any other twiddle is one of these plus that of its chunk's first block.
template <class F>
using TwiddleTable = std::array<F, pow2(LOW_LAYERS - 1)>;

template <class F>
const TwiddleTable<F>& twiddle_table() {
  static const TwiddleTable<F> table = [] {
    TwiddleTable<F> entries;
    fill_subset_sums(cantor_basis<F>().subspan(1), entries);
    return entries;
  }();
  return table;
}

enum class Direction : std::uint8_t { Forward, Inverse };

// Words are in a field that contains the twiddles' field, Scalar.
template <class Word, class Scalar, Direction DIRECTION>
class Transform {
 public:
  Transform(std::span<Word> words, Scalar shift, CancelFlag cancel)
      : words_(words), log_len_(log2_exact(words.size())), cancel_(cancel) {
    for (std::size_t n = 0; n < log_len_; ++n) {
      layer_constants_[n] = shift;
      shift += square(shift);
    }
  }

  // A chunk or a tile that finds the flag requested is left as it is, and so are all after it.
  void run() const {
    const std::size_t low = std::min(log_len_, LOW_LAYERS);
    const std::size_t groups = div_ceil(log_len_ - low, GROUP_LAYERS);
    if (DIRECTION == Direction::Inverse) run_low_layers(low);
    for (std::size_t step = 0; step < groups; ++step) {
      const std::size_t bottom = low + GROUP_LAYERS * in_order(step, groups);
      run_group(bottom, std::min(bottom + GROUP_LAYERS, log_len_));
    }
    if (DIRECTION == Direction::Forward) run_low_layers(low);
  }

 private:
  // The step-th of `count` layers: the forward transform counts down.
  static std::size_t in_order(std::size_t step, std::size_t count) {
    return DIRECTION == Direction::Forward ? count - 1 - step : step;
  }

  [[gnu::always_inline]] static void butterflies(Word* u, Word* v, std::size_t count, const Scalar& w) {
    if constexpr (DIRECTION == Direction::Forward) {
      forward_butterflies(u, v, count, w);
    } else {
      inverse_butterflies(u, v, count, w);
    }
  }

  Scalar twiddle(std::size_t layer, std::uint64_t block) const {
    return layer_constants_[layer] + cantor_point<Scalar>(2 * block);
  }

  // One layer over `blocks` blocks, the first of which has the twiddle `first` and a number divisible by `blocks`.
  [[gnu::always_inline]] void run_layer(Word* words, std::size_t blocks, std::size_t half, const Scalar first) const {
    for (const Scalar& offset : std::span(table_).first(blocks)) {
      butterflies(words, words + half, half, first + offset);
      words += 2 * half;
    }
  }

  void run_chunk(std::size_t chunk, std::size_t layers) const {
    Word* words = &words_[chunk << layers];
    for (std::size_t step = 0; step < layers; ++step) {
      const std::size_t layer = in_order(step, layers);
      const std::size_t blocks = pow2(layers - 1 - layer);
      const Scalar first = twiddle(layer, chunk * blocks);
      // The shortest blocks get loops of their own, with no inner loop left.
      if (layer == 0) {
        run_layer(words, blocks, 1, first);
      } else if (layer == 1) {
        run_layer(words, blocks, 2, first);
      } else {
        run_layer(words, blocks, pow2(layer), first);
      }
    }
  }

  void run_low_layers(std::size_t layers) const {
    parallel_for(words_.size() >> layers, TASK_BYTES / (sizeof(Word) << layers),
                 [&](std::size_t begin, std::size_t end) {
                   for (std::size_t chunk = begin; chunk < end && !cancel_.requested(); ++chunk) {
                     run_chunk(chunk, layers);
                   }
                 });
  }

  // Layers [bottom, top) on the tile whose first word is at `start`.
  void run_tile(std::size_t start, std::size_t bottom, std::size_t top) const {
    for (std::size_t step = 0; step < top - bottom; ++step) {
      const std::size_t layer = bottom + in_order(step, top - bottom);
      const std::size_t half = pow2(layer);
      for (std::size_t block = start; block < start + pow2(top); block += 2 * half) {
        const Scalar w = twiddle(layer, block >> (layer + 1));
        for (std::size_t u = block; u < block + half; u += pow2(bottom)) {
          butterflies(&words_[u], &words_[u + half], TILE_ROWS, w);
        }
      }
    }
  }

  void run_group(std::size_t bottom, std::size_t top) const {
    const std::size_t tile_words = TILE_ROWS << (top - bottom);
    const std::size_t tiles_in_block = pow2(bottom) / TILE_ROWS;
    const std::size_t tiles_in_task = TASK_BYTES / (sizeof(Word) * tile_words);
    parallel_for(words_.size() / tile_words, tiles_in_task, [&](std::size_t begin, std::size_t end) {
      for (std::size_t tile = begin; tile < end && !cancel_.requested(); ++tile) {
        run_tile(((tile / tiles_in_block) << top) + (tile % tiles_in_block) * TILE_ROWS, bottom, top);
      }
    });
  }

  static constexpr std::size_t TILE_ROWS = TILE_COLUMN_BYTES / sizeof(Word);
  static_assert(TILE_ROWS <= pow2(LOW_LAYERS));

  std::span<Word> words_;
  std::size_t log_len_;
  const TwiddleTable<Scalar>& table_ = twiddle_table<Scalar>();
  std::array<Scalar, 64> layer_constants_;  // s_n(shift)
  CancelFlag cancel_;
};

template <Direction DIRECTION, class F>
void transform(std::span<F> words, const F& shift, CancelFlag cancel = {}) {
  ZORVEK_CHECK(std::has_single_bit(words.size()), "an additive transform needs a power of two of words");
  if constexpr (std::is_same_v<F, B256>) {
    // The Cantor basis lies in B128. When the shift does too, a butterfly is two B128 products.
    if (shift.hi.is_zero()) return Transform<B256, B128, DIRECTION>(words, shift.lo, cancel).run();
  }
  Transform<F, F, DIRECTION>(words, shift, cancel).run();
}

}  // namespace

template <class F>
void AdditiveNtt<F>::forward(std::span<F> words, const F& shift, CancelFlag cancel) {
  transform<Direction::Forward>(words, shift, cancel);
}

// The butterflies of the layers above the coefficients only copy, which leaves one short transform for each block.
template <class F>
void AdditiveNtt<F>::forward_padded(std::span<F> words, std::size_t coefficient_count, const F& shift,
                                    CancelFlag cancel) {
  ZORVEK_CHECK(std::has_single_bit(words.size()) && coefficient_count <= words.size(),
               "an additive transform needs a power of two of words, no fewer than its coefficients");
  const std::span<F> first = words.first(std::bit_ceil(coefficient_count));
  const std::span<F> padding = first.subspan(coefficient_count);
  parallel_for(padding.size(), TASK_BYTES / sizeof(F), [&](std::size_t begin, std::size_t end) {
    std::ranges::fill(padding.subspan(begin, end - begin), F{});
  });
  parallel_for(words.size() / first.size() - 1, TASK_BYTES / first.size_bytes(),
               [&](std::size_t begin, std::size_t end) {
                 for (std::size_t block = begin + 1; block <= end && !cancel.requested(); ++block) {
                   const std::span<F> copy = words.subspan(block * first.size(), first.size());
                   std::ranges::copy(first, copy.begin());
                   forward(copy, shift + cantor_point<F>(block * first.size()), cancel);
                 }
               });
  forward(first, shift, cancel);
}

template <class F>
void AdditiveNtt<F>::inverse(std::span<F> words, const F& shift) {
  transform<Direction::Inverse>(words, shift);
}

template struct AdditiveNtt<B32>;
template struct AdditiveNtt<B64>;
template struct AdditiveNtt<B128>;
template struct AdditiveNtt<B256>;

}  // namespace zorvek
