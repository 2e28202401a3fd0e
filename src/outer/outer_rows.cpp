#include "outer/outer_rows.h"

#include "commit/seeds.h"

namespace zorvek {
namespace {

// Random cells from one seed, handed out in order.
class Filler {
 public:
  Filler(const Seed& seed, std::size_t count) : stream_(expand_pad(seed, count)) {}

  void fill(RowMatrix& rows, std::size_t row, std::size_t begin, std::size_t end) {
    for (std::size_t slot = begin; slot < end; ++slot) rows.at(row, slot) = stream_.take().value();
  }

  void fill_tails(RowMatrix& rows, std::size_t data_slots) {
    for (std::size_t row = 0; row < rows.rows(); ++row) fill(rows, row, data_slots, rows.length());
  }

 private:
  OneTimePad stream_;
};

RowMatrix build_pad_rows(const OuterRowShape& shape, std::size_t k, std::span<const B256> pad,
                         const Seed& filler_seed) {
  const std::size_t m = shape.data_slots;
  RowMatrix rows(shape.pad_rows, k);
  for (std::size_t i = 0; i < pad.size(); ++i) rows.at(i / m, i % m) = pad[i];
  Filler(filler_seed, (k - m) * rows.rows()).fill_tails(rows, m);
  return rows;
}

RowMatrix build_aux_rows(const OuterRowShape& shape, std::size_t k, std::span<const WireTriple> wires,
                         const Seed& filler_seed) {
  const std::size_t m = shape.data_slots;
  const std::size_t g = shape.filler_rows;
  RowMatrix rows(3 * g + MASK_ROWS, k);
  for (std::size_t i = 0; i < wires.size(); ++i) {
    rows.at(i / m, i % m) = wires[i].x;
    rows.at(g + i / m, i % m) = wires[i].y;
    rows.at(2 * g + i / m, i % m) = wires[i].z;
  }

  Filler filler(filler_seed, (k - m) * rows.rows() + (k - 1) + 3 * m);
  filler.fill_tails(rows, m);

  const std::size_t zero_sum = aux_row(shape, MaskRow::M1);
  filler.fill(rows, zero_sum, 0, k - 1);
  rows.at(zero_sum, k - 1) = B256::zero();
  for (std::size_t slot = 0; slot < k - 1; ++slot) rows.at(zero_sum, k - 1) += rows.at(zero_sum, slot);

  for (const MaskRow mask : {MaskRow::M0, MaskRow::M2, MaskRow::M4}) filler.fill(rows, aux_row(shape, mask), 0, m);
  return rows;
}

}  // namespace

Result<PadCommitment> commit_pad_rows(const OuterScalarCounts& counts, const ProverConfig& config,
                                      const Seed& root_seed, Transcript& transcript, CancelFlag cancel) {
  ZORVEK_TRY(cancel.poll());
  const OuterCodeParams params = ZORVEK_TRY(OuterCodeParams::create(config, counts.masked, counts.wires));
  const OuterRowShape shape = ZORVEK_TRY(params.from_message_length(counts.masked, counts.wires));

  OneTimePad pad = expand_pad(derive_pad_seed(root_seed, transcript, "otp_pad"), counts.masked);
  const Seed filler_seed = derive_pad_seed(root_seed, transcript, "otp_pad_filler");
  RowMatrix messages = build_pad_rows(shape, params.message_len, pad.values(), filler_seed);
  OuterRowCommitment rows = ZORVEK_TRY(commit_outer_rows(std::move(messages), params.code_len, cancel));
  transcript.absorb_bytes("pad_root", rows.tree.root());
  return PadCommitment{std::move(pad), counts, params, shape, std::move(rows)};
}

Result<OuterRowCommitment> commit_aux_rows(const PadCommitment& pad, std::span<const WireTriple> wires,
                                           const Seed& root_seed, Transcript& transcript, CancelFlag cancel) {
  ZORVEK_TRY(cancel.poll());
  if (wires.size() != pad.counts.wires) return protocol_error("outer", "lp08");

  const Seed filler_seed = derive_pad_seed(root_seed, transcript, "otp_aux_filler");
  RowMatrix messages = build_aux_rows(pad.shape, pad.params.message_len, wires, filler_seed);
  OuterRowCommitment rows = ZORVEK_TRY(commit_outer_rows(std::move(messages), pad.params.code_len, cancel));
  transcript.absorb_bytes("aux_root", rows.tree.root());
  return rows;
}

}  // namespace zorvek
