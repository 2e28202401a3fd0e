#include "outer/rows/row_commitment.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/buffer.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

constexpr std::size_t LEAVES_PER_BATCH = 16;

template <class Cell>
void hash_columns(const BasicRowMatrix<Cell>& values, std::span<Digest> leaves) {
  parallel_for(leaves.size(), LEAVES_PER_BATCH, [&](std::size_t begin, std::size_t end) {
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

template <class Cell>
Result<void> hash_code(const BasicRowMatrix<Cell>& coefficients, std::span<Digest> leaves, CancelFlag cancel) {
  const std::size_t code_len = leaves.size();
  BasicRowMatrix<Cell> values(coefficients.rows(), coefficients.length());
  for (std::size_t first = 0; first < code_len; first += values.length()) {
    ZORVEK_TRY(cancel.poll());
    values.evaluate(coefficients, code_len + first);
    hash_columns(values, leaves.subspan(first, values.length()));
  }
  return {};
}

template <class Cell>
Result<std::vector<TowerB256>> code_columns(const BasicRowMatrix<Cell>& coefficients, std::uint64_t code_len,
                                            std::span<const std::uint64_t> positions, CancelFlag cancel) {
  BasicRowMatrix<Cell> values(coefficients.rows(), coefficients.length());
  std::vector<Cell> opened;
  auto next = positions.begin();
  for (std::uint64_t first = code_len; first < 2 * code_len; first += values.length()) {
    ZORVEK_TRY(cancel.poll());
    std::vector<std::uint64_t> points;
    for (; next != positions.end() && code_len + *next < first + values.length(); ++next) {
      points.push_back(code_len + *next);
    }
    values.evaluate_at(coefficients, first, points);
    for (const std::uint64_t point : points) {
      const std::span<const Cell> column = values.columns(point - first);
      opened.insert(opened.end(), column.begin(), column.end());
    }
  }
  std::vector<TowerB256> columns(opened.size());
  to_tower(std::span<const Cell>(opened), columns);
  return columns;
}

// encode(the coefficients), in the quicker form if the code's points allow it.
template <class Encode>
auto in_best_form(const RowMatrix& coefficients, std::uint64_t code_len, const Encode& encode) {
  return 2 * code_len <= LaneTwiddle::POINTS ? encode(to_tower_lanes(coefficients)) : encode(coefficients);
}

}  // namespace

Result<OuterRowCommitment> commit_outer_rows(RowMatrix messages, std::size_t code_len, CancelFlag cancel) {
  OuterRowCommitment commitment{std::move(messages), {}};
  commitment.coefficients.interpolate();

  Buffer<Digest> leaves(code_len);
  const auto hash = [&](const auto& coefficients) { return hash_code(coefficients, leaves, cancel); };
  ZORVEK_TRY(in_best_form(commitment.coefficients, code_len, hash));
  commitment.tree = MerkleTree::build_layers(leaves);
  ZORVEK_TRY(cancel.poll());
  return commitment;
}

Result<OuterQueryOpening> open_outer_rows(const OuterRowCommitment& commitment,
                                          std::span<const std::uint64_t> positions, std::uint64_t num_queries,
                                          CancelFlag cancel) {
  MerkleBatchOpening paths = ZORVEK_TRY(commitment.tree.prove_batch(positions, num_queries));
  const std::uint64_t code_len = commitment.tree.num_leaves();
  const auto open = [&](const auto& coefficients) { return code_columns(coefficients, code_len, positions, cancel); };
  std::vector<TowerB256> values = ZORVEK_TRY(in_best_form(commitment.coefficients, code_len, open));
  return OuterQueryOpening{.positions = {positions.begin(), positions.end()},
                           .values = std::move(values),
                           .siblings = std::move(paths.siblings),
                           .cap_nodes = std::move(paths.cap_nodes)};
}

}  // namespace zorvek
