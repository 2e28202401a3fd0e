/*
 * Commits to rows of polynomials by hashing the columns of their codewords, and later recomputes
 * the columns that are opened. Messages are interpolated once; from then on both paths start from
 * the coefficients, go through them in tiles of rows and evaluate blocks of k code points. The
 * number of rows decides whether leaves are hashed whole or fed tile by tile, and the code length
 * decides the cell type. An opening needs the same coefficients as the tree it is given.
 */
#include "outer/rows/row_commitment.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/buffer.h"
#include "platform/blake3.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t LEAVES_PER_BATCH = 16;

// Calls visit(first_row, count, tile) on the tiles of the rows of `coefficients`, in the form of the transforms. The
// rows of a tile past the matrix's last row are zero.
template <class Cell, class Visit>
Result<void> for_each_tile(const RowMatrix& coefficients, CancelFlag cancel, const Visit& visit) {
  const std::size_t rows = coefficients.rows();
  // One buffer serves all the tiles, so a visitor must finish with it before it returns. With 100
  // rows and tiles of 64, the second visit gets first 64 and count 36.
  BasicRowMatrix<Cell> tile(tile_rows(rows), coefficients.length());
  for (std::size_t first = 0; first < rows; first += tile.rows()) {
    ZORVEK_TRY(cancel.poll());
    tile.assign_rows(coefficients, first);
    ZORVEK_TRY(visit(first, std::min(tile.rows(), rows - first), tile));
  }
  return {};
}

template <class Cell>
void hash_columns(const BasicRowMatrix<Cell>& values, std::span<Digest> leaves) {
  parallel_for(leaves.size(), LEAVES_PER_BATCH, [&](std::size_t begin, std::size_t end) {
    // Scratch space belongs to one task and is reused from batch to batch; a last batch of fewer
    // leaves uses only its front part.
    SecretVector<TowerB256> staged(LEAVES_PER_BATCH * values.rows());
    for (std::size_t first = begin; first < end; first += LEAVES_PER_BATCH) {
      const std::size_t count = std::min(LEAVES_PER_BATCH, end - first);
      const std::span<TowerB256> cells = std::span(staged).first(count * values.rows());
      to_tower(values.columns(first, count), cells);
      hash_merkle_leaves(std::array{ColumnSlice::of(cells, values.rows())}, LeafDomain::OuterRows,
                         leaves.subspan(first, count));
    }
  });
}

// A matrix that is not tall: each block of k positions is evaluated whole, and its leaves hashed together.
template <class Cell>
Result<void> hash_code(const RowMatrix& coefficients, std::span<Digest> leaves, CancelFlag cancel) {
  const std::size_t k = coefficients.length();
  // This has all the rows, and evaluate checks that the tile is of the same size, so the tile has
  // to hold the whole matrix.
  BasicRowMatrix<Cell> values(coefficients.rows(), k);
  const auto hash = [&](std::size_t, std::size_t, const BasicRowMatrix<Cell>& tile) -> Result<void> {
    for (std::size_t first = 0; first < leaves.size(); first += k) {
      ZORVEK_TRY(cancel.poll());
      // Leaf j belongs to point n + j, so the block of leaves from `first` on is evaluated from n
      // + first. The code length has to be a multiple of k for the last block to fit.
      values.evaluate(tile, leaves.size() + first);
      hash_columns(values, leaves.subspan(first, k));
    }
    return {};
  };
  return for_each_tile<Cell>(coefficients, cancel, hash);
}

// A tall matrix: a tile is evaluated on the whole code, each block of k positions on its own, and the tile's part of
// each column is fed to the hash of that column's leaf, which is "row r of every column || leaf domain"
// (transcript/merkle/merkle_hash.h).
template <class Cell>
Result<void> hash_tall_code(const RowMatrix& coefficients, std::span<Digest> leaves, CancelFlag cancel) {
  const std::size_t k = coefficients.length();
  // A hasher lives through all the tiles, since its leaf is complete only after the last one.
  // Tiles therefore go in row order, and the parallel work is split by block of positions, where
  // no two tasks share a hasher or a value matrix.
  std::vector<Blake3> hashers(leaves.size());
  std::vector<BasicRowMatrix<Cell>> values(leaves.size() / k, BasicRowMatrix<Cell>(TILE_ROWS, k));
  const auto hash = [&](std::size_t, std::size_t count, const BasicRowMatrix<Cell>& tile) -> Result<void> {
    parallel_for_each(values.size(), [&](std::size_t block) {
      values[block].evaluate(tile, leaves.size() + block * k);
      SecretVector<TowerB256> staged(count);
      for (std::size_t j = 0; j < k; ++j) {
        // Taking `count` cells leaves out the zero rows that fill up the last tile; hashing them
        // would change the leaf.
        to_tower(values[block].columns(j).first(count), staged);
        hashers[block * k + j].update(ColumnSlice::of(std::span(staged), count).bytes);
      }
    });
    return {};
  };
  ZORVEK_TRY(for_each_tile<Cell>(coefficients, cancel, hash));
  const std::array domain{static_cast<std::uint8_t>(LeafDomain::OuterRows)};
  // The domain byte ends the leaf, so it can be added only once every tile has been hashed.
  for (std::size_t j = 0; j < leaves.size(); ++j) leaves[j] = hashers[j].update(domain).finalize();
  return {};
}

// The cells of the opened columns, position by position, as the tiles of rows are evaluated.
template <class Cell>
Result<std::vector<TowerB256>> code_columns(const RowMatrix& coefficients, std::uint64_t code_len,
                                            std::span<const std::uint64_t> positions, CancelFlag cancel) {
  const std::size_t rows = coefficients.rows();
  const std::size_t k = coefficients.length();
  // Column q takes the cells from q * rows on, and each tile fills in its own rows of every
  // column.
  std::vector<Cell> opened(positions.size() * rows);
  BasicRowMatrix<Cell> values(tile_rows(rows), k);
  const auto open = [&](std::size_t first_row, std::size_t count, const BasicRowMatrix<Cell>& tile) -> Result<void> {
    std::size_t next = 0;
    for (std::uint64_t first = code_len; first < 2 * code_len; first += k) {
      ZORVEK_TRY(cancel.poll());
      std::vector<std::uint64_t> points;
      // This relies on ascending positions: the scan stops at the first one past the block, and
      // the next block resumes there. With n = 8, k = 4 and positions 1 and 6, the block at 8
      // opens point 9 and the block at 12 opens point 14.
      for (std::size_t q = next; q < positions.size() && code_len + positions[q] < first + k; ++q) {
        points.push_back(code_len + positions[q]);
      }
      values.evaluate_at(tile, first, points);
      for (const std::uint64_t point : points) {
        const std::span<const Cell> column = values.columns(point - first).first(count);
        std::ranges::copy(column, opened.begin() + static_cast<std::ptrdiff_t>(next++ * rows + first_row));
      }
    }
    return {};
  };
  ZORVEK_TRY(for_each_tile<Cell>(coefficients, cancel, open));
  std::vector<TowerB256> columns(opened.size());
  to_tower(std::span<const Cell>(opened), columns);
  return columns;
}

// encode(the form of the transforms), the quicker one if the code's points allow it.
template <class Encode>
auto in_best_form(std::uint64_t code_len, const Encode& encode) {
  // The points in use run up to 2n - 1, so it is twice the code length that has to fit the range
  // of the lane twiddles.
  return 2 * code_len <= LaneTwiddle::POINTS ? encode(std::type_identity<TowerLanes>{})
                                             : encode(std::type_identity<B256>{});
}

}  // namespace

Result<OuterRowCommitment> commit_outer_rows(RowMatrix messages, std::size_t code_len, CancelFlag cancel) {
  // Interpolation works in place and must come first, as the encoder takes coefficients; the same
  // matrix is then kept for the openings.
  messages.interpolate();
  MerkleTree tree = ZORVEK_TRY(commit_coefficients(messages, code_len, cancel));
  return OuterRowCommitment{std::move(messages), std::move(tree)};
}

Result<MerkleTree> commit_coefficients(const RowMatrix& coefficients, std::size_t code_len, CancelFlag cancel) {
  Buffer<Digest> leaves(code_len);
  const auto hash = [&]<class Cell>(std::type_identity<Cell>) {
    if (coefficients.rows() > TALL_ROWS) return hash_tall_code<Cell>(coefficients, leaves, cancel);
    return hash_code<Cell>(coefficients, leaves, cancel);
  };
  ZORVEK_TRY(in_best_form(code_len, hash));
  MerkleTree tree = MerkleTree::build_layers(leaves);
  // Building the layers does not poll, so a cancellation during it is noticed here.
  ZORVEK_TRY(cancel.poll());
  return tree;
}

Result<OuterQueryOpening> open_outer_rows(const RowMatrix& coefficients, const MerkleTree& tree,
                                          std::span<const std::uint64_t> positions, std::uint64_t num_queries,
                                          CancelFlag cancel) {
  // The paths come first, so that a failure there costs no encoding.
  MerkleBatchOpening paths = ZORVEK_TRY(tree.prove_batch(positions, num_queries));
  const std::uint64_t code_len = tree.num_leaves();
  const auto open = [&]<class Cell>(std::type_identity<Cell>) {
    return code_columns<Cell>(coefficients, code_len, positions, cancel);
  };
  std::vector<TowerB256> values = ZORVEK_TRY(in_best_form(code_len, open));
  return OuterQueryOpening{.positions = {positions.begin(), positions.end()},
                           .values = std::move(values),
                           .siblings = std::move(paths.siblings),
                           .cap_nodes = std::move(paths.cap_nodes)};
}

}  // namespace zorvek
