// No block may hold a secret when it is released. The secrets of a known answer are known: its hedged seed is zero, and
// all others follow from that and from its transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "commit/one_time_pad.h"
#include "commit/seeds.h"
#include "interface/driver.h"
#include "memory/heap.h"
#include "platform/aes.h"
#include "support/known_answers.h"
#include "transcript/transcript.h"

namespace zorvek::test {
namespace {

// Looks in released blocks for the first 16 bytes of each secret.
class Search {
 public:
  static void begin() { heap::inspect_released_blocks(inspect); }
  // The name of a secret that was seen, or nothing.
  static std::string_view end() {
    heap::inspect_released_blocks(nullptr);
    const char* name = found_.exchange(nullptr);
    return name != nullptr ? name : "";
  }
  static void add(const char* name, const void* secret) { secrets_[load_unaligned<Mark>(secret)] = name; }

  // Called on the prover's threads at every release.
  static inline void (*on_release)() = nullptr;

 private:
  using Mark = std::array<std::uint64_t, 2>;

  static void inspect(std::span<const std::uint8_t> block) {
    if (on_release != nullptr) on_release();
    for (std::size_t at = 0; at + sizeof(Mark) <= block.size(); at += 4) {
      const auto mark = load_unaligned<Mark>(&block[at]);
      if (mark[0] == 0) continue;
      if (const auto secret = secrets_.find(mark); secret != secrets_.end()) found_ = secret->second;
    }
  }

  static inline std::map<Mark, const char*> secrets_;
  static inline std::atomic<const char*> found_;
};

void add_seed(const Seed& seed) {
  Search::add("a seed", seed.data());
  AesRoundKeys keys;
  aes128_expand_key(V128::load(seed.data()) ^ V128::load(&seed[16]), keys);
  for (const V128& key : keys) Search::add("a round key", &key);
}

// The first entries only. A later one may mask a public value, such as a pinned column's, and is then public itself.
void add_pad(const Seed& seed) {
  add_seed(seed);
  const OneTimePad pad = expand_pad(seed, 12).value();
  for (const B256& entry : pad.values()) Search::add("a pad entry", &entry);
}

// Each seed is derived just before the commitment that it hides is absorbed.
void add_secrets(const KnownAnswer& answer) {
  Transcript transcript(KNOWN_ANSWER_LABEL);
  const auto derived = [&](std::string_view label) { return derive_pad_seed({}, transcript, label); };
  for (const TranscriptLine& line : std::span(answer.transcript).subspan(1)) {
    if (line.label == "trace_root") {
      for (const Seed& table : {derived("trace"), derive_labelled_seed(derived("trace"), "chiplet", 0)}) {
        add_seed(table);
        add_seed(derive_labelled_seed(table, "logup_h", 0));
      }
    } else if (line.label == "pad_root") {
      add_pad(derived("otp_pad"));
      add_pad(derived("otp_pad_filler"));
    } else if (line.label == "logup_h_root") {
      add_seed(derived("fold_mask"));
    } else if (line.label == "aux_root") {
      add_pad(derived("otp_aux_filler"));
    }
    replay(line, transcript);
  }
}

std::atomic<std::uint8_t> cancel_flag;
std::atomic<std::size_t> releases, cancel_at;

TEST(Wiping, LeavesNoSecretAfterSuccessCancellationOrExhaustion) {
  const KnownAnswer answer = load_known_answer("two_tables", true);
  add_secrets(answer);

  // A bundle may carry a witness, and one at an odd address is copied.
  const std::string_view witness = "the cells of a trace";
  Search::add("the bundle", witness.data());
  std::vector<std::uint8_t> bundle(1 + div_ceil(answer.bundle.size(), 4) * 4 + witness.size());
  std::ranges::copy(answer.bundle, &bundle[1]);
  std::ranges::copy(witness, bundle.end() - witness.size());

  Search::begin();
  void* volatile block = ::operator new(16);
  std::ranges::copy(witness.substr(0, 16), static_cast<volatile char*>(block));
  ::operator delete(block);
  ASSERT_EQ(Search::end(), "the bundle") << "the search is blind";

  const HostWitness host(answer.witness);
  const std::span label(reinterpret_cast<const std::uint8_t*>(KNOWN_ANSWER_LABEL.data()), KNOWN_ANSWER_LABEL.size());
  const ProveRequest request{std::span(bundle).subspan(1), host.main, host.chiplets, label, CancelFlag(&cancel_flag)};
  const PoolSource pool = process_worker_pool;
  Search::on_release = [] {
    if (++releases == cancel_at) cancel_flag = 1;
  };
  const auto status_of_search = [&](std::size_t cancel_after, std::size_t refuse_after) {
    releases = cancel_flag = 0;
    cancel_at = cancel_after;
    std::uint32_t status = ZORVEK_STATUS_PANIC;
    Search::begin();
    heap::refuse_after(refuse_after, refuse_after != 0 ? 1 : 0);
    try {
      const CallResult<ProofBuffer> proof = prove_bundle(request, {}, pool);
      status = proof ? 0 : proof.error().status;
    } catch (const std::bad_alloc&) {
    }
    heap::refuse_after(0, 0);
    EXPECT_EQ(Search::end(), "") << "status " << status;
    return status;
  };

  ASSERT_EQ(status_of_search(0, 0), ZORVEK_STATUS_OK);
  const std::size_t whole_call = releases;
  std::set<std::uint32_t> statuses;
  for (std::size_t tenth = 1; tenth < 10; ++tenth) {
    statuses.insert(status_of_search(whole_call * tenth / 10, 0));
    statuses.insert(status_of_search(0, whole_call * tenth / 10));
  }
  EXPECT_TRUE(statuses.contains(ZORVEK_STATUS_CANCELLED) && statuses.contains(ZORVEK_STATUS_PANIC));
}

}  // namespace
}  // namespace zorvek::test
