// The ten functions of zorvek.h, which are all that the shared library exports.
#include <atomic>
#include <new>

#include "interface/prove_call.h"
#include "zorvek.h"

namespace {

constexpr const char* VERSION = "0.17.0";

// The host holds a flag as the address of its one byte.
using Flag = std::atomic<std::uint8_t>;
// Addresses are cast between Flag and a plain byte, so the atomic must be exactly one byte and
// need no lock.
static_assert(sizeof(Flag) == 1 && Flag::is_always_lock_free);

}  // namespace

uint32_t zorvek_prove(const uint8_t* bundle_bytes, size_t bundle_bytes_len, const WitnessColumn* main_witness,
                      size_t main_witness_len, const ChipletWitness* chiplet_witnesses, size_t chiplet_witnesses_len,
                      const uint8_t* transcript_label, size_t transcript_label_len, const uint8_t* seed,
                      const uint8_t* cancel, uint8_t** out_proof, size_t* out_proof_len, FfiError** out_error) {
  // Pointers and lengths are passed on as the host gave them; nothing is tested at this level.
  return zorvek::prove_call({.bundle_bytes = {bundle_bytes, bundle_bytes_len},
                             .main_witness = {main_witness, main_witness_len},
                             .chiplet_witnesses = {chiplet_witnesses, chiplet_witnesses_len},
                             .transcript_label = {transcript_label, transcript_label_len},
                             .seed = seed,
                             .cancel = zorvek::CancelFlag(reinterpret_cast<const Flag*>(cancel)),
                             .out_proof = out_proof,
                             .out_proof_len = out_proof_len,
                             .out_error = out_error});
}

void zorvek_free_proof(uint8_t* proof, size_t proof_len) {
  // With length 0 the pointer is not touched, whatever it holds. Otherwise the pointer alone
  // identifies the buffer.
  if (proof_len != 0) zorvek::release_proof(proof);
}

// The text belongs to the record, so the host must copy it before calling zorvek_free_error.
const char* zorvek_error_message(const FfiError* error) { return error == nullptr ? nullptr : error->message; }

void zorvek_free_error(FfiError* error) { zorvek::release_error(error); }

// Gives null when memory runs out instead of throwing into the host; zorvek_cancel_request and
// zorvek_cancel_free both accept that null.
uint8_t* zorvek_cancel_new() { return reinterpret_cast<uint8_t*>(new (std::nothrow) Flag(0)); }

void zorvek_cancel_request(uint8_t* flag) {
  // Relaxed order is enough for a flag that publishes no other data. Repeated requests store the
  // same 1.
  if (flag != nullptr) reinterpret_cast<Flag*>(flag)->store(1, std::memory_order_relaxed);
}

// The flag must outlive each prove call that was given its address.
void zorvek_cancel_free(uint8_t* flag) { delete reinterpret_cast<Flag*>(flag); }

const char* zorvek_version() { return VERSION; }

const char* zorvek_build_id() { return VERSION; }

// Ignores its arguments, so any pointer and length will do, null included.
void zorvek_init_tracing(const uint8_t* /*filter*/, size_t /*filter_len*/) {}
