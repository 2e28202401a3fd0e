// A buffer is built from its end, children before their table. Every child is named before it is used, and a table's
// fields are added from the last to the first, so that the layout depends on no compiler's order of evaluation.
#include "interface/proof/encode.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "proof_generated.h"

namespace zorvek {
namespace {

using flatbuffers::Offset;
using flatbuffers::Vector;

constexpr std::size_t INITIAL_BUILDER_BYTES = std::size_t{512} << 10;

// More than all that the builder writes between two vectors: padding, a length, a few tables and their vtables.
constexpr std::size_t TABLE_ALLOWANCE = 512;

// The bytes written or copied between two polls of the flag.
constexpr std::size_t PIECE_BYTES = std::size_t{4} << 20;

// The bytes of the longest lists of a proof: its tables' claimed values and its fold openings. The builder starts with
// room for them, so that a large proof is not copied over and over as the buffer doubles.
std::size_t bulk_bytes(const ProofRecord& proof) {
  std::size_t bytes = proof.main.claimed_values.size() * sizeof(TowerB256);
  for (const TableRecord& table : proof.chiplets) bytes += table.claimed_values.size() * sizeof(TowerB256);
  for (const MerkleBatchOpening& opening : proof.fold.openings) {
    bytes += opening.leaf_values.size() + (opening.siblings.size() + opening.cap_nodes.size()) * sizeof(Digest);
  }
  return bytes;
}

// Once a write fails, the later ones write nothing, and finish() reports the first failure.
class ProofWriter {
 public:
  ProofWriter(std::size_t initial_bytes, std::size_t max_bytes, CancelFlag cancel)
      : fbb_(initial_bytes), max_bytes_(max_bytes), cancel_(cancel) {}

  Result<ProofBuffer> finish(const ProofRecord& proof) {
    fbb_.Finish(write_proof(proof));
    if (failure_) return std::unexpected(*failure_);
    ProofBuffer buffer{std::make_unique_for_overwrite<std::uint8_t[]>(fbb_.GetSize()), fbb_.GetSize()};
    for (std::size_t at = 0; at < buffer.size; at += PIECE_BYTES) {
      ZORVEK_TRY(cancel_.poll());
      std::copy_n(fbb_.GetBufferPointer() + at, std::min(PIECE_BYTES, buffer.size - at), buffer.data.get() + at);
    }
    return buffer;
  }

 private:
  using Elements = std::span<const TowerB256>;

  // The builder itself would abort at its limit, or carry on with wrapped offsets.
  bool has_room(std::size_t bytes) {
    if (!failure_ && fbb_.GetSize() + bytes + TABLE_ALLOWANCE >= max_bytes_)
      failure_ = ProverError(ProofError::TooLarge{});
    return !failure_;
  }

  bool cancelled() {
    if (const Result<void> polled = cancel_.poll(); !failure_ && !polled) failure_ = polled.error();
    return failure_.has_value();
  }

  // A vector of `Wire` values with the bytes of `items`. The builder writes from the end, so the last piece goes first.
  template <class Wire, class Read = Wire, class Item>
  Offset<Vector<Read>> write_vector(std::span<const Item> items) {
    static_assert(sizeof(Item) % sizeof(Wire) == 0);
    const std::size_t count = items.size_bytes() / sizeof(Wire);
    if (!has_room(items.size_bytes()) || cancelled()) return 0;
    fbb_.Align(alignof(Wire));  // the builder does not align an empty vector
    fbb_.StartVector(items.size_bytes() / alignof(Wire), alignof(Wire));
    const std::span bytes = std::as_bytes(items);
    for (std::size_t end = bytes.size(); end > 0;) {
      const std::size_t start = end - std::min(end, PIECE_BYTES);
      fbb_.PushBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, end - start);
      end = start;
      if (end > 0 && cancelled()) break;
    }
    const Offset<Vector<Read>> vector = fbb_.EndVector(count);  // closed even when cut short: nothing follows it then
    return failure_ ? 0 : vector;
  }

  Offset<Vector<std::uint8_t>> write_bytes(std::span<const std::uint8_t> bytes) {
    return write_vector<std::uint8_t>(bytes);
  }

  Offset<Vector<std::uint8_t>> write_digests(std::span<const Digest> digests) {
    return write_vector<std::uint8_t>(digests);
  }

  Offset<Vector<const wire::ProofElement*>> write_elements(Elements elements) {
    return write_vector<wire::ProofElement, const wire::ProofElement*>(elements);
  }

  template <class Table, class Item, class Write>
  Offset<Vector<Offset<Table>>> write_tables(const std::vector<Item>& items, Write write) {
    std::vector<Offset<Table>> tables;
    tables.reserve(items.size());
    for (const Item& item : items) tables.push_back(write(item));
    if (!has_room(tables.size() * sizeof(Offset<Table>)) || cancelled()) return 0;
    return fbb_.CreateVector(tables);
  }

  Offset<wire::SumcheckProof> write_sumcheck_proof(const SumcheckRecord& sumcheck) {
    const auto round_polys = write_tables<wire::ElementList>(
        sumcheck.round_polys, [&](Elements values) { return wire::CreateElementList(fbb_, write_elements(values)); });
    const auto skip_poly = write_elements(sumcheck.skip_poly);
    const auto final_val = std::bit_cast<wire::ProofElement>(sumcheck.final_val);
    return wire::CreateSumcheckProof(fbb_, round_polys, &final_val, skip_poly);
  }

  Offset<wire::ElementListPair> write_element_list_pair(Elements first, Elements second) {
    const auto wire_first = write_elements(first);
    const auto wire_second = write_elements(second);
    return wire::CreateElementListPair(fbb_, wire_first, wire_second);
  }

  Offset<wire::ElementListPair> write_logup_pair(const TableRecord& table) {
    return write_element_list_pair(table.helper_evals, table.logup_claims);
  }

  Offset<wire::ElementListPair> write_claims_pair(const TableRecord& table) {
    return write_element_list_pair(table.claim_point, table.claimed_values);
  }

  Offset<wire::MerkleBatchProof> write_batch(std::span<const Digest> siblings, std::span<const Digest> cap) {
    const auto wire_siblings = write_digests(siblings);
    const auto wire_cap = write_digests(cap);
    return wire::CreateMerkleBatchProof(fbb_, wire_siblings, wire_cap);
  }

  Offset<wire::FoldQueryOpening> write_fold_query_opening(const MerkleBatchOpening& opening) {
    const auto rows = write_bytes(opening.leaf_values);
    const auto batch = write_batch(opening.siblings, opening.cap_nodes);
    return wire::CreateFoldQueryOpening(fbb_, rows, batch);
  }

  Offset<wire::OpeningProof> write_opening(const ProofRecord& proof) {
    const auto eval_sumcheck = write_sumcheck_proof(proof.eval_sumcheck);
    const auto eval_masters = write_elements(proof.eval_masters);
    const auto eval_masks = write_elements(proof.eval_masks);
    const auto rounds = write_elements(proof.fold.round_values);
    const auto round_roots = write_digests(proof.fold.layer_roots);
    const auto final_layer = write_elements(proof.fold.final_layer);
    const auto queries = write_tables<wire::FoldQueryOpening>(
        proof.fold.openings, [&](const MerkleBatchOpening& opening) { return write_fold_query_opening(opening); });
    return wire::CreateOpeningProof(fbb_, eval_sumcheck, eval_masters, eval_masks, rounds, round_roots, final_layer,
                                    queries);
  }

  Offset<wire::OuterQueryOpening> write_outer_query_opening(const OuterQueryOpening& opening) {
    const auto positions = write_vector<std::uint32_t>(std::span(opening.positions));
    const auto values = write_elements(opening.values);
    const auto batch = write_batch(opening.siblings, opening.cap_nodes);
    return wire::CreateOuterQueryOpening(fbb_, positions, values, batch);
  }

  Offset<wire::OuterProof> write_outer(const OuterProof& outer) {
    const auto aux_root = write_bytes(outer.aux_root);
    const auto outer_w = write_elements(outer.outer_w);
    const auto outer_q = write_elements(outer.outer_q);
    const auto outer_p0 = write_elements(outer.outer_p0);
    const auto pad_opening = write_outer_query_opening(outer.pad_opening);
    const auto aux_opening = write_outer_query_opening(outer.aux_opening);
    return wire::CreateOuterProof(fbb_, aux_root, outer_w, outer_q, outer_p0, pad_opening, aux_opening);
  }

  Offset<Vector<std::uint64_t>> write_heights(const std::vector<TableRecord>& tables) {
    std::vector<std::uint64_t> heights(tables.size());
    std::ranges::transform(tables, heights.begin(), &TableRecord::num_rows);
    return write_vector<std::uint64_t>(std::span<const std::uint64_t>(heights));
  }

  // The offset 0 leaves a field out.
  Offset<wire::Proof> write_proof(const ProofRecord& proof) {
    const auto trace_root = write_bytes(proof.trace_root);
    const auto logup_h_root = proof.logup_h_root ? write_bytes(*proof.logup_h_root) : 0;
    const auto main_zerocheck = write_sumcheck_proof(proof.main.zerocheck);
    const auto main_logup_h = write_logup_pair(proof.main);
    const auto main_claims = write_claims_pair(proof.main);
    const auto opening = write_opening(proof);
    const auto heights = write_heights(proof.chiplets);
    const auto zerochecks = write_tables<wire::SumcheckProof>(
        proof.chiplets, [&](const TableRecord& table) { return write_sumcheck_proof(table.zerocheck); });
    const auto logup_h = write_tables<wire::ElementListPair>(
        proof.chiplets, [&](const TableRecord& table) { return write_logup_pair(table); });
    const auto claims = write_tables<wire::ElementListPair>(
        proof.chiplets, [&](const TableRecord& table) { return write_claims_pair(table); });
    const auto pad_root = proof.outer ? write_bytes(proof.outer->pad_root) : 0;
    const auto outer = proof.outer ? write_outer(*proof.outer) : 0;
    return wire::CreateProof(fbb_, PROOF_WIRE_VERSION, trace_root, logup_h_root, main_zerocheck, main_logup_h,
                             main_claims, opening, heights, zerochecks, logup_h, claims, pad_root, outer);
  }

  flatbuffers::FlatBufferBuilder fbb_;
  std::size_t max_bytes_;
  CancelFlag cancel_;
  std::optional<ProverError> failure_;
};

}  // namespace

Result<ProofBuffer> encode_proof(const ProofRecord& proof, std::size_t max_bytes, CancelFlag cancel) {
  const std::size_t initial_bytes = std::min(INITIAL_BUILDER_BYTES + bulk_bytes(proof), max_bytes);
  return ProofWriter(initial_bytes, max_bytes, cancel).finish(proof);
}

}  // namespace zorvek
