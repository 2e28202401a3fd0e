// The verifier against proofs that another prover made: it accepts them, and nothing near them.
#include <gtest/gtest.h>

#include <set>

#include "base/bits.h"
#include "flatbuffers/minireflect.h"
#include "proof_generated.h"
#include "support/known_answers.h"
#include "support/random.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

struct KnownProof {
  explicit KnownProof(std::string_view name)
      : bundle(read_vector_file(name, ".bundle")), proof(read_vector_file(name, ".proof")) {}

  // The bundle and label stay fixed, so a changed outcome can come only from the proof's bytes.
  std::string rejection_of(std::span<const std::uint8_t> bytes) const {
    return rejection(bundle, KNOWN_ANSWER_LABEL, bytes);
  }

  std::vector<std::uint8_t> bundle, proof;
};

TEST(KnownProofs, AreAcceptedUnderTheirLabelOnly) {
  for (const std::string_view name : KNOWN_PROOFS) {
    const KnownProof known(name);
    EXPECT_EQ(known.rejection_of(known.proof), "") << name;
    EXPECT_NE(rejection(known.bundle, "another", known.proof), "") << name;
  }
}

// Goes through the fields of a proof. It changes one value of each, shortens each list, and leaves each field out.
class FieldChanger {
 public:
  explicit FieldChanger(std::string_view name) : known_(name) {}

  // A FlatBuffer begins with the offset of its root table.
  void change_all() { change_table("", follow(0), *wire::ProofTypeTable()); }

  // The first set holds the paths met in the schema, the second those for which this proof had a
  // value to change.
  std::set<std::string> fields, changed_fields;

 private:
  template <typename T>
  T read(std::size_t at) const {
    return load_unaligned<T>(&known_.proof.at(at));
  }
  // FlatBuffers offsets count from the place where they are stored.
  std::size_t follow(std::size_t at) const { return at + read<std::uint32_t>(at); }

  template <typename T>
  void expect_rejected(const std::string& what, std::size_t at, T value) const {
    std::vector<std::uint8_t> changed = known_.proof;
    store_unaligned(&changed[at], value);
    EXPECT_NE(known_.rejection_of(changed), "") << what;
  }

  void change_table(const std::string& prefix, std::size_t at, const flatbuffers::TypeTable& type) {
    // A table begins with a signed distance back to its vtable. The vtable opens with two 16-bit
    // sizes, then has one 16-bit slot per field, so field 3 has its slot at byte 10.
    const std::size_t vtable = at - read<std::int32_t>(at);
    for (std::size_t index = 0; index < type.num_elems; ++index) {
      const std::string path = prefix + type.names[index];
      const std::size_t slot = 4 + 2 * index;
      fields.insert(path);
      // A vtable may end early when its last fields are absent, so its size is compared before the
      // slot is read. A slot of 0 also means an absent field.
      if (slot >= read<std::uint16_t>(vtable) || read<std::uint16_t>(vtable + slot) == 0) continue;
      expect_rejected(path + " left out", vtable + slot, std::uint16_t{0});

      const flatbuffers::TypeCode code = type.type_codes[index];
      const flatbuffers::TypeTable* inner = code.sequence_ref < 0 ? nullptr : type.type_refs[code.sequence_ref]();
      // For a table this is the size of the offset to it, and for a struct the size of the struct
      // itself.
      const std::size_t size = flatbuffers::InlineSize(static_cast<flatbuffers::ElementaryType>(code.base_type), inner);
      std::size_t value = at + read<std::uint16_t>(vtable + slot);
      if (code.is_repeating != 0) {
        const std::size_t list = follow(value);
        const auto count = read<std::uint32_t>(list);
        // An empty list has nothing to shorten or change, so its path stays out of changed_fields.
        if (count == 0) continue;
        expect_rejected(path + " shortened", list, count - 1);
        // The elements follow a 4-byte count. With 3 elements of 8 bytes, the last begins at list
        // + 4 + 16.
        value = list + 4 + size * (count - 1);
      }
      changed_fields.insert(path);
      if (inner != nullptr && inner->st == flatbuffers::ST_TABLE) {
        change_table(path + ".", follow(value), *inner);
      } else {
        // Flipping the lowest bit of the first byte always gives another value, whatever the
        // field's type.
        expect_rejected(path + " changed", value, static_cast<std::uint8_t>(known_.proof[value] ^ 1));
      }
    }
  }

  KnownProof known_;
};

TEST(HeavyKnownProofs, AreRejectedWithAnyFieldChanged) {
  std::set<std::string> fields, changed;
  for (const std::string_view name : KNOWN_PROOFS) {
    SCOPED_TRACE(name);
    FieldChanger changer(name);
    changer.change_all();
    fields.merge(changer.fields);
    changed.merge(changer.changed_fields);
  }
  // A field absent or empty in one proof may be filled in another, so only the union over all
  // proofs counts. A new schema field that no proof fills would show up here and fail the test.
  std::erase_if(fields, [&](const std::string& field) { return changed.contains(field); });
  EXPECT_EQ(fields, (std::set<std::string>{"chiplet_zerochecks.skip_poly", "opening.eval_sumcheck.skip_poly"}));
}

TEST(KnownProofs, AreRejectedWithAnyFieldChanged) { FieldChanger("two_tables/plain").change_all(); }

// Some bytes are padding. The sanitizers judge the rest of this test.
TEST(KnownProofs, AreRejectedWhenDamaged) {
  Random random;
  for (const std::string_view name : {"ordered_bus/plain", "fibonacci/zk"}) {
    const KnownProof known(name);
    for (int i = 0; i < 40; ++i) {
      std::vector<std::uint8_t> damaged = known.proof;
      // Even rounds hit the first 200 bytes and odd rounds any byte, so each proof must be at
      // least 200 bytes long.
      damaged[random.below(i % 2 == 0 ? 200 : damaged.size())] ^= 1 << random.below(8);
      if (known.rejection_of(damaged).empty()) {
        // A damaged proof may be accepted only if it still reads as the same proof, as when the
        // flipped bit is padding.
        EXPECT_EQ(proof_difference(damaged, known.proof), "");
      }
      // The prefix grows from nothing to 39/40 of the proof and is never whole, so it must be
      // rejected each time.
      EXPECT_NE(known.rejection_of(std::span(known.proof).first(i * known.proof.size() / 40)), "");
    }
  }
}

}  // namespace
}  // namespace zorvek::test
