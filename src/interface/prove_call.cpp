/*
 * Takes one proving call from raw host arguments to a status code. Under a process-wide lock it
 * checks the slices, mixes the host's seed with fresh OS randomness and passes both to
 * prove_bundle. Refusals travel back as CallResult values and exceptions are caught in prove_call;
 * both become a status through report_error. The proof outputs are written only on success, and
 * the host then owns the buffer until it calls release_proof.
 */
#include "interface/prove_call.h"

#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>

#include "base/text.h"
#include "platform/blake3.h"

namespace zorvek {
namespace {

constexpr std::string_view HEDGE_DOMAIN = "zorvek-hedge-v1";

// Holds the process-wide lock, and marks the thread that does, so that a nested call is refused and cannot deadlock.
class ProveCallGuard {
 public:
  // The flag is set once the lock is held and cleared in the destructor's body, before the member
  // lock_ is released. A thread still waiting for the lock is therefore not marked.
  ProveCallGuard() : lock_(prove_call_lock()) { in_call_ = true; }
  ~ProveCallGuard() { in_call_ = false; }

  static bool held_by_this_thread() { return in_call_; }

 private:
  static std::mutex& prove_call_lock() {
    static auto& mutex = *new std::mutex;
    return mutex;
  }

  // One flag per thread: a call from another thread finds its own flag false and waits for the
  // lock instead of being refused.
  static inline constinit thread_local bool in_call_ = false;
  std::lock_guard<std::mutex> lock_;
};

template <class T>
CallResult<std::span<const T>> check_slice_arg(HostSlice<T> slice, std::size_t maximum, std::string_view name) {
  if (slice.len > maximum) {
    return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, fill("{}: len {} exceeds maximum {}", name, slice.len, maximum));
  }
  // An empty slice passes even with a null pointer, so the null check comes after this one.
  if (slice.len == 0) return std::span<const T>();
  if (slice.data == nullptr) {
    return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, fill("{}: pointer is null but len is {}", name, slice.len));
  }
  return std::span(slice.data, slice.len);
}

CallResult<ProveRequest> check_slices(const ProveArguments& arguments) {
  // A braced list is evaluated from left to right, so with several bad slices the first in this
  // order is reported.
  return ProveRequest{
      ZORVEK_TRY(check_slice_arg(arguments.bundle_bytes, ZORVEK_MAX_BUNDLE_BYTES, "bundle_bytes")),
      ZORVEK_TRY(check_slice_arg(arguments.main_witness, ZORVEK_MAX_MAIN_WITNESS_COLUMNS, "main_witness")),
      ZORVEK_TRY(check_slice_arg(arguments.chiplet_witnesses, ZORVEK_MAX_CHIPLET_WITNESSES, "chiplet_witnesses")),
      ZORVEK_TRY(check_slice_arg(arguments.transcript_label, ZORVEK_MAX_TRANSCRIPT_LABEL_BYTES, "transcript_label")),
      arguments.cancel};
}

CallResult<Seed> draw_hedged_seed(const std::uint8_t* seed, const ProveServices& services) {
  if (seed == nullptr) return refuse(ZORVEK_STATUS_INVALID_ARGUMENT, "seed pointer is null");
  Seed os_random;
  if (const RandomResult drawn = services.fill_random(os_random); !drawn) {
    return refuse(ZORVEK_STATUS_OS_RNG_UNAVAILABLE, fill("OS RNG unavailable: {}", drawn.error()));
  }
  return hedge_seed(std::span<const std::uint8_t, ZORVEK_SEED_BYTES>(seed, ZORVEK_SEED_BYTES), os_random);
}

CallResult<ProofBuffer> prove_in_turn(const ProveArguments& arguments, const ProveServices& services) {
  // Must come before the guard: locking a std::mutex that the thread already owns is undefined
  // behaviour.
  if (ProveCallGuard::held_by_this_thread()) {
    return refuse(ZORVEK_STATUS_REENTRANT_CALL, "zorvek_prove_* called recursively on the same thread");
  }
  const ProveCallGuard guard;
  const ProveRequest request = ZORVEK_TRY(check_slices(arguments));
  const Seed hedged_seed = ZORVEK_TRY(draw_hedged_seed(arguments.seed, services));
  return prove_bundle(request, hedged_seed, services.pool);
}

// With nowhere to put it, the proof stays in its buffer and is released with it.
void export_proof(const ProveArguments& arguments, ProofBuffer& proof) {
  // release() gives up ownership but leaves proof.size as it was, so the length can still be read
  // below.
  if (arguments.out_proof != nullptr) *arguments.out_proof = proof.data.release();
  if (arguments.out_proof_len != nullptr) *arguments.out_proof_len = proof.size;
}

}  // namespace

Seed hedge_seed(std::span<const std::uint8_t, ZORVEK_SEED_BYTES> seed, const Seed& os_random) {
  Digest digest = Blake3().update(seed).update(HEDGE_DOMAIN).update(os_random).finalize();
  Seed hedged(digest);
  wipe(digest.data(), digest.size());
  return hedged;
}

std::uint32_t prove_call(const ProveArguments& arguments, const ProveServices& services) noexcept {
  if (arguments.out_error != nullptr) *arguments.out_error = nullptr;
  try {
    CallResult<ProofBuffer> proof = prove_in_turn(arguments, services);
    if (!proof) return report_error(arguments.out_error, proof.error().status, proof.error().message);
    export_proof(arguments, *proof);
    return ZORVEK_STATUS_OK;
  } catch (const std::bad_alloc&) {
    // This handler and the next must precede the one for std::exception, their base class, which
    // would otherwise catch both.
    return report_error(arguments.out_error, ZORVEK_STATUS_PANIC, OUT_OF_MEMORY_MESSAGE);
  } catch (const std::length_error&) {  // a container was asked for more than the address space
    return report_error(arguments.out_error, ZORVEK_STATUS_PANIC, OUT_OF_MEMORY_MESSAGE);
  } catch (const std::exception& failure) {
    return report_error(arguments.out_error, ZORVEK_STATUS_PANIC, failure.what());
  } catch (...) {
    return report_error(arguments.out_error, ZORVEK_STATUS_PANIC, "panic in prover");
  }
}

// Matches the array form of the unique_ptr in ProofBuffer; a null pointer is a no-op.
void release_proof(std::uint8_t* proof) noexcept { delete[] proof; }

}  // namespace zorvek
