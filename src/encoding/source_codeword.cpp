// On the 2^m points of block b, the subspace polynomials s_m, s_(m+1), ... are constants. So there the polynomial
// equals one of 2^m coefficients, its restriction to b. The restrictions to the two halves 2E and 2E + 1 of a block E,
// whose own coefficients are (low, high), are low + omega(2E) high and that plus high: one block of butterflies. A few
// blocks of the codeword thus need only the restrictions on the paths that lead down to them.
#include "encoding/source_codeword.h"

#include <algorithm>
#include <vector>

#include "base/bits.h"
#include "base/buffer.h"
#include "base/check.h"
#include "encoding/additive_ntt.h"
#include "encoding/butterfly.h"
#include "encoding/cantor_basis.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t FILL_WORDS = 4096;

// The top levels of the descent work on tiles of 2^TOP_LEVELS runs of TILE_WIDTH words, which stay in cache.
constexpr std::size_t TOP_LEVELS = 8;
constexpr std::size_t TILE_WIDTH = 128;

// The most restrictions that are held at once, which bounds them to the size of a large set.
constexpr std::size_t MAX_RESTRICTIONS = pow2(TOP_LEVELS);

using Blocks = std::span<const std::uint64_t>;

// How many leading blocks agree with the first above their low `levels` bits.
std::size_t run_length(Blocks blocks, std::size_t levels) {
  const auto shares_prefix = [&](std::uint64_t block) { return block >> levels == blocks.front() >> levels; };
  return std::ranges::partition_point(blocks, shares_prefix) - blocks.begin();
}

// `words` is the restriction to the block that lies `levels` halvings above all of `blocks`; writes the restriction to
// blocks[i] at out + i * stride. `scratch` is as long as `words`.
//
// Nothing here mixes two words at different places within a final restriction, so `words` may as well hold only the
// same few places of each: a tile.
template <class Lane>
void descend(std::span<const Lane> words, std::size_t levels, Blocks blocks, Lane* out, std::size_t stride,
             std::span<Lane> scratch) {
  if (levels == 0) {
    std::ranges::copy(words, out);
    return;
  }
  const std::size_t half = words.size() / 2;
  const Lane* low = words.data();
  const Lane* high = low + half;
  const std::span<Lane> restricted = scratch.first(half);

  // The twiddle of a second half, omega(2E + 1), is that of the first plus one.
  half_butterflies(low, high, restricted.data(), half, cantor_point<Lane>(blocks.front() >> (levels - 1)));
  const std::size_t first = run_length(blocks, levels - 1);
  descend<Lane>(restricted, levels - 1, blocks.first(first), out, stride, scratch.subspan(half));
  if (first == blocks.size()) return;

  for (std::size_t j = 0; j < half; ++j) restricted[j] += high[j];
  descend<Lane>(restricted, levels - 1, blocks.subspan(first), out + first * stride, stride, scratch.subspan(half));
}

// The restrictions of the set, of 2^(levels + log_block) words, to `blocks`. Reads every word of the sources once.
template <class Lane>
Result<void> restrict_sources(const ColumnSourceSet& set, std::size_t levels, std::size_t log_block, Blocks blocks,
                              std::span<Lane> out, CancelFlag cancel) {
  const std::size_t block_words = pow2(log_block);
  const std::size_t width = std::min(TILE_WIDTH, block_words);
  parallel_for(block_words, width, [&](std::size_t begin, std::size_t end) {
    Buffer<Lane> buffer(2 * (width << levels));
    const std::span<Lane> tile = std::span(buffer).first(width << levels);
    const std::span<Lane> scratch = std::span(buffer).last(width << levels);
    for (std::size_t offset = begin; offset < end && !cancel.requested(); offset += width) {
      for (std::size_t run = 0; run < pow2(levels); ++run) {
        set.fill_words(run * block_words + offset, tile.subspan(run * width, width));
      }
      for (std::size_t i = 0; i < blocks.size();) {
        const Blocks coset = blocks.subspan(i, run_length(blocks.subspan(i), levels));
        descend<Lane>(tile, levels, coset, &out[i * block_words + offset], block_words, scratch);
        i += coset.size();
      }
    }
  });
  return cancel.poll();
}

// The codeword words of `blocks`, from the restriction to the block `levels` halvings above them.
template <class Lane>
void evaluate_blocks(std::span<const Lane> restriction, std::size_t levels, Blocks blocks, std::span<Lane> out,
                     std::span<Lane> scratch) {
  const std::size_t block_words = restriction.size() >> levels;
  descend(restriction, levels, blocks, out.data(), block_words, scratch);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    AdditiveNtt<Lane>::forward(out.subspan(i * block_words, block_words), cantor_point<Lane>(blocks[i] * block_words));
  }
}

}  // namespace

template <class Lane>
Result<void> encode_coset_block(const ColumnSourceSet& set, std::uint64_t coset, std::span<Lane> out,
                                CancelFlag cancel) {
  ZORVEK_CHECK(out.size() == pow2(set.num_vars()), "a coset block is as long as its set");
  ZORVEK_TRY(try_parallel_for(set.live_words(), FILL_WORDS, [&](std::size_t begin, std::size_t end) {
    set.fill_words(begin, out.subspan(begin, end - begin));
    return cancel.poll();
  }));
  AdditiveNtt<Lane>::forward_padded(out, set.live_words(), cantor_point<Lane>(coset << set.num_vars()), cancel);
  return cancel.poll();
}

// Descends in two stages: from the sources, tile by tile, to the parents of the blocks, some levels above them; then
// from each parent on its own.
template <class Lane>
Result<void> encode_source_blocks(const ColumnSourceSet& set, std::size_t log_block, Blocks blocks, std::span<Lane> out,
                                  CancelFlag cancel) {
  ZORVEK_CHECK(log_block <= set.num_vars() && out.size() == blocks.size() << log_block, "blocks do not fit their set");
  if (std::ranges::adjacent_find(blocks, std::ranges::greater_equal{}) != blocks.end()) {
    return invariant_violation("fo14");
  }
  const std::size_t log_words = std::max(ceil_log2(set.live_words()), log_block);
  const std::size_t log_narrowest = std::clamp(log2_exact(TILE_WIDTH), log_block, log_words);
  const std::size_t top_levels = std::min(log_words - log_narrowest, TOP_LEVELS);
  const std::size_t log_parent = log_words - top_levels;
  const std::size_t low_levels = log_parent - log_block;

  Buffer<Lane> restrictions;
  for (std::size_t done = 0; done < blocks.size();) {
    std::vector<std::uint64_t> parents;
    std::vector<std::size_t> starts{done};  // the blocks of parents[i] are [starts[i], starts[i + 1])
    while (done < blocks.size() && parents.size() < MAX_RESTRICTIONS) {
      parents.push_back(blocks[done] >> low_levels);
      done += run_length(blocks.subspan(done), low_levels);
      starts.push_back(done);
    }
    restrictions.resize(parents.size() << log_parent);
    ZORVEK_TRY(restrict_sources<Lane>(set, top_levels, log_parent, parents, restrictions, cancel));

    parallel_for(parents.size(), div_ceil(FILL_WORDS, pow2(log_parent)), [&](std::size_t begin, std::size_t end) {
      Buffer<Lane> scratch(pow2(log_parent));
      for (std::size_t i = begin; i < end; ++i) {
        evaluate_blocks<Lane>(std::span(restrictions).subspan(i << log_parent, pow2(log_parent)), low_levels,
                              blocks.subspan(starts[i], starts[i + 1] - starts[i]), out.subspan(starts[i] << log_block),
                              scratch);
      }
    });
  }
  return {};
}

template Result<void> encode_coset_block(const ColumnSourceSet&, std::uint64_t, std::span<B32>, CancelFlag);
template Result<void> encode_coset_block(const ColumnSourceSet&, std::uint64_t, std::span<B64>, CancelFlag);
template Result<void> encode_coset_block(const ColumnSourceSet&, std::uint64_t, std::span<B128>, CancelFlag);
template Result<void> encode_source_blocks(const ColumnSourceSet&, std::size_t, Blocks, std::span<B32>, CancelFlag);
template Result<void> encode_source_blocks(const ColumnSourceSet&, std::size_t, Blocks, std::span<B64>, CancelFlag);
template Result<void> encode_source_blocks(const ColumnSourceSet&, std::size_t, Blocks, std::span<B128>, CancelFlag);

}  // namespace zorvek
