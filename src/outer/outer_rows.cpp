/*
 * Lays out the pad and the wire values as row messages, tops them up with seeded random cells and
 * commits to the rows. `commit_pad_rows` comes first, as it fixes the parameters and the shape
 * that `commit_aux_rows` reads from the `PadCommitment`. Both derive their seeds before they
 * absorb their root. The pad rows may be made twice, for the tree and for the opening, so their
 * random cells must leave the stream in the same order both times.
 */
#include "outer/outer_rows.h"

#include <algorithm>

#include "commit/seeds.h"

namespace zorvek {
namespace {

// Random cells from one seed, handed out in order.
class Filler {
 public:
  explicit Filler(OneTimePad stream) : stream_(std::move(stream)) {}

  void fill(RowMatrix& rows, std::size_t row, std::size_t begin, std::size_t end) {
    for (std::size_t slot = begin; slot < end; ++slot) rows.at(row, slot) = stream_.take().value();
  }

  void fill_tails(RowMatrix& rows, std::size_t data_slots) {
    for (std::size_t row = 0; row < rows.rows(); ++row) fill(rows, row, data_slots, rows.length());
  }

 private:
  OneTimePad stream_;
};

// The messages of the pad rows are the pad, m entries a row, and random cells in the other slots. They are made and
// interpolated a tile of rows at a time.
Result<RowMatrix> build_pad_coefficients(const OuterRowShape& shape, std::size_t k, std::span<const B256> pad,
                                         const Seed& filler_seed, CancelFlag cancel) {
  const std::size_t m = shape.data_slots;
  RowMatrix rows = ZORVEK_TRY(RowMatrix::create(shape.pad_rows, k, cancel));
  Filler filler(ZORVEK_TRY(expand_pad(filler_seed, (k - m) * rows.rows(), cancel)));
  RowMatrix tile(tile_rows(rows.rows()), k);
  for (std::size_t first = 0; first < rows.rows(); first += tile.rows()) {
    ZORVEK_TRY(cancel.poll());
    for (std::size_t row = 0; row < tile.rows(); ++row) {
      // The tile is reused, so its data slots are overwritten with zeros past the end of the pad;
      // the clamp keeps the subspan in range there.
      const std::size_t begin = std::min((first + row) * m, pad.size());
      const std::span<const B256> cells = pad.subspan(begin, std::min(m, pad.size() - begin));
      for (std::size_t slot = 0; slot < m; ++slot) tile.at(row, slot) = slot < cells.size() ? cells[slot] : B256{};
      // The stream has k - m cells for each real row. With 10 rows in tiles of 4, the last tile
      // has two rows past the end, which must draw nothing.
      if (first + row < rows.rows()) filler.fill(tile, row, m, k);
    }
    tile.interpolate();
    rows.store_rows(tile, first);
  }
  return rows;
}

RowMatrix build_aux_rows(const OuterRowShape& shape, std::size_t k, std::span<const WireTriple> wires, Filler filler) {
  const std::size_t m = shape.data_slots;
  const std::size_t g = shape.filler_rows;
  RowMatrix rows(3 * g + MASK_ROWS, k);
  // A wire has the same slot in its three groups, so that `outer_p0` can multiply within a column.
  // With m = 5 and g = 3, wire 7 goes to slot 2 of rows 1, 4 and 7.
  for (std::size_t i = 0; i < wires.size(); ++i) {
    rows.at(i / m, i % m) = wires[i].x;
    rows.at(g + i / m, i % m) = wires[i].y;
    rows.at(2 * g + i / m, i % m) = wires[i].z;
  }
  filler.fill_tails(rows, m);

  // M1 is drawn again in slots 0 to k - 2, over the tail it just got, and its last slot takes the
  // sum of the others. In characteristic 2 the whole row then sums to zero; filling the tails
  // after this would break that.
  const std::size_t zero_sum = aux_row(shape, MaskRow::M1);
  filler.fill(rows, zero_sum, 0, k - 1);
  rows.at(zero_sum, k - 1) = B256::zero();
  for (std::size_t slot = 0; slot < k - 1; ++slot) rows.at(zero_sum, k - 1) += rows.at(zero_sum, slot);

  // M3 gets a tail only, since random data slots would keep "outer_p0" from vanishing there.
  for (const MaskRow mask : {MaskRow::M0, MaskRow::M2, MaskRow::M4}) filler.fill(rows, aux_row(shape, mask), 0, m);
  return rows;
}

}  // namespace

Result<PadCommitment> commit_pad_rows(const OuterScalarCounts& counts, const ProverConfig& config,
                                      const Seed& root_seed, Transcript& transcript, CancelFlag cancel) {
  ZORVEK_TRY(cancel.poll());
  const OuterCodeParams params = ZORVEK_TRY(OuterCodeParams::create(config, counts.masked, counts.wires));
  const OuterRowShape shape = ZORVEK_TRY(params.from_message_length(counts.masked, counts.wires));

  PadCommitment commitment{
      .pad = ZORVEK_TRY(expand_pad(derive_pad_seed(root_seed, transcript, "otp_pad"), counts.masked, cancel)),
      .counts = counts,
      .params = params,
      .shape = shape,
      .tree = {},
      .filler_seed = derive_pad_seed(root_seed, transcript, "otp_pad_filler"),
      .coefficients = std::nullopt};
  // `coefficients` is still empty here, so this call builds the rows; it does not need the tree.
  RowMatrix coefficients = ZORVEK_TRY(pad_row_coefficients(commitment, cancel));
  commitment.tree = ZORVEK_TRY(commit_coefficients(coefficients, params.code_len, cancel));
  transcript.absorb_bytes("pad_root", commitment.tree.root());
  if (coefficients.rows() <= TALL_ROWS) commitment.coefficients = std::move(coefficients);
  return commitment;
}

Result<RowMatrix> pad_row_coefficients(const PadCommitment& pad, CancelFlag cancel) {
  // Kept rows are copied. Otherwise the stored seed gives the same cells again, so the opening
  // agrees with the tree.
  if (pad.coefficients) return *pad.coefficients;
  return build_pad_coefficients(pad.shape, pad.params.message_len, pad.pad.values(), pad.filler_seed, cancel);
}

Result<OuterRowCommitment> commit_aux_rows(const PadCommitment& pad, std::span<const WireTriple> wires,
                                           const Seed& root_seed, Transcript& transcript, CancelFlag cancel) {
  ZORVEK_TRY(cancel.poll());
  // The g rows of each group were sized from this count; wires beyond g m would spill from the x
  // rows into the y rows.
  if (wires.size() != pad.counts.wires) return protocol_error("outer", "lp08");

  const OuterRowShape& shape = pad.shape;
  const std::size_t k = pad.params.message_len;
  // Must match the draws of `build_aux_rows`: all tails, then M1 without its last slot, then three
  // rows of data slots. For k = 8, m = 5 and g = 2 that is 33 + 7 + 15 = 55.
  const std::size_t filler_cells =
      (k - shape.data_slots) * (3 * shape.filler_rows + MASK_ROWS) + (k - 1) + 3 * shape.data_slots;
  const Seed filler_seed = derive_pad_seed(root_seed, transcript, "otp_aux_filler");
  Filler filler(ZORVEK_TRY(expand_pad(filler_seed, filler_cells, cancel)));
  RowMatrix messages = build_aux_rows(shape, k, wires, std::move(filler));
  OuterRowCommitment rows = ZORVEK_TRY(commit_outer_rows(std::move(messages), pad.params.code_len, cancel));
  transcript.absorb_bytes("aux_root", rows.tree.root());
  return rows;
}

}  // namespace zorvek
