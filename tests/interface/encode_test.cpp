// What the known answers do not show of the proof encoder.
#include "interface/proof/encode.h"

#include <gtest/gtest.h>

#include <atomic>

#include "proof_generated.h"

namespace zorvek::test {
namespace {

// Rows of every length modulo 8 shift all that is written after them.
TEST(EncodeProof, WritesEmptyListsAndAlignsThemToo) {
  for (std::size_t row_bytes = 0; row_bytes < 8; ++row_bytes) {
    ProofRecord record{.outer = OuterProof{}};
    record.fold.openings.emplace_back().leaf_values.resize(row_bytes);
    record.outer->pad_opening.positions.resize(row_bytes / 4);
    const ProofBuffer buffer = encode_proof(record).value();
    flatbuffers::Verifier verifier(buffer.data.get(), buffer.size);
    ASSERT_TRUE(wire::VerifyProofBuffer(verifier));

    const auto expect_aligned = [&](const auto* list) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->size(), 0U);
      EXPECT_EQ((list->Data() - buffer.data.get()) % 8, 0) << row_bytes;
    };
    const wire::Proof& proof = *wire::GetProof(buffer.data.get());
    expect_aligned(proof.chiplet_heights());
    expect_aligned(proof.main_zerocheck()->skip_poly());
    expect_aligned(proof.main_logup_h()->first());
    expect_aligned(proof.main_logup_h()->second());
    expect_aligned(proof.opening()->eval_masks());
    expect_aligned(proof.outer()->query_opening_0()->values());
    expect_aligned(proof.outer()->query_opening_1()->values());
    EXPECT_EQ(proof.logup_h_root(), nullptr);
  }
}

// Nothing may be written past the limit, whether the bulk is one vector or many small tables.
TEST(EncodeProof, StopsBeforeItsLimit) {
  ProofRecord one_vector;
  one_vector.fold.final_layer.resize(20'000);
  ProofRecord many_tables;
  many_tables.chiplets.resize(1000);
  for (const ProofRecord& record : {one_vector, many_tables}) {
    const std::size_t size = encode_proof(record).value().size;
    EXPECT_EQ(encode_proof(record, size + 1024).value().size, size);
    const Result<ProofBuffer> refused = encode_proof(record, size);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "cannot grow buffer beyond 2 gigabytes");
  }
}

// A cancel stops the writing, in the middle of a long list or between short ones.
TEST(EncodeProof, StopsWhenCancelled) {
  ProofRecord one_vector;
  one_vector.fold.final_layer.resize(1 << 18);  // 8 MiB, two pieces
  ProofRecord many_tables;
  many_tables.chiplets.resize(1000);
  const std::atomic<std::uint8_t> requested{1};
  for (const ProofRecord& record : {one_vector, many_tables}) {
    const Result<ProofBuffer> stopped = encode_proof(record, MAX_PROOF_BYTES, CancelFlag(&requested));
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(is_cancellation(stopped.error()));
  }
}

}  // namespace
}  // namespace zorvek::test
