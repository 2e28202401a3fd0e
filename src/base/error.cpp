/*
 * Builds failures as values and turns them into message text. The two named constructors go
 * through fail, which stores the cause in a ProverError; no text is formatted until text() is
 * called. There std::visit hands the stored cause to the describe overload for its type. The
 * overloads must stand above text() for the visitor to find them, and a new alternative in Cause
 * needs its own overload or the visit does not compile.
 */
#include "base/error.h"

#include "base/text.h"

namespace zorvek {
namespace {

std::string describe(const ConfigError::SecurityTooLow& e) {
  return fill("Security too low ({}): estimated {} bits, but {} required", e.label, e.estimated_bits, e.required_bits);
}
std::string describe(ConfigError::NoMaskedScalars /*e*/) { return "outer statement masks no scalars"; }
std::string describe(ConfigError::ZeroOuterQueries /*e*/) { return "outer_queries cannot be zero"; }
std::string describe(const ConfigError::OuterCodeTooLong& e) {
  // cap is an exponent while length is a plain count: a cap of 32 prints as 2^32.
  return fill("outer code length {} needs a domain above the 2^{} cap", e.length, e.cap);
}
std::string describe(const ConfigError::UnsupportedRate& e) {
  // log_inv_rate is an exponent too: 3 prints as 1/2^3, a rate of 1/8.
  return fill("code rate 1/2^{} is not one of 1/2, 1/4", e.log_inv_rate);
}
std::string describe(const ConfigError::FoldArityOutOfRange& e) {
  return fill("fold_arity_log ({}) must lie in 1..=4", e.fold_arity_log);
}
std::string describe(const ConfigError::EarlyStopTooSmall& e) {
  // The subtraction is spelled out, not computed: early_stop_vars 1 with fold_arity_log 3 reads
  // "early_stop_vars (1) must be at least fold_arity_log - 1 (3 - 1)".
  return fill("early_stop_vars ({}) must be at least fold_arity_log - 1 ({} - 1)", e.early_stop_vars, e.fold_arity_log);
}
std::string describe(const ConfigError::TooFewVariables& e) {
  return fill("largest polynomial has {} variables, below one fold round of {}", e.largest_vars, e.fold_arity_log);
}
std::string describe(const ConfigError::CodewordIndexOverflow& e) {
  return fill("largest polynomial has {} variables at rate 2^-{}, past the 64-bit codeword index", e.num_vars,
              e.log_inv_rate);
}
std::string describe(const ConfigError::NoiseCellsDontFit& e) {
  return fill("polynomial {}: uniform blocks of 2^{} rows cannot hold its {} noise cells", e.polynomial,
              e.log_block_rows, e.noise_cells);
}

std::string describe(const TraceError::InvalidParameters& e) { return fill("Trace invalid parameters: {}", e.reason); }
std::string describe(const TraceError::ColumnLengthMismatch& e) {
  return fill("Trace column length mismatch: expected {}, got {}", e.expected, e.got);
}

std::string describe(const MerkleError::LeafIndexOutOfBounds& e) {
  return fill("Merkle leaf index out of bounds: leaf_index={}, num_leaves={}", e.leaf_index, e.num_leaves);
}
std::string describe(const MerkleError::NoLevelBelow& e) {
  return fill("Merkle tree stores no level below {}: open it with prove_batch_with", e.level);
}
std::string describe(const MerkleError::SubtreeRootMismatch& e) {
  return fill("Merkle subtree {} rebuilt to a root the tree does not hold", e.subtree);
}
std::string describe(const MerkleError::SubtreesDoNotTile& e) {
  // The text names the roots first, but the struct declares them last; fill matches values to
  // holes by position alone, so this order must follow the pattern.
  return fill("{} Merkle subtree roots do not tile {} leaves at level {}", e.roots, e.num_leaves, e.level);
}
std::string describe(const MerkleError::SubtreeNotPowerOfTwo& e) {
  return fill("Merkle subtree over {} leaves, not a power of two", e.leaves);
}

std::string describe(TranscriptError::EmptyRange /*e*/) { return "index challenge over an empty range"; }

std::string describe(ProofError::TooLarge /*e*/) { return "cannot grow buffer beyond 2 gigabytes"; }

std::string describe(const ProverError::Protocol& e) { return fill("Protocol error ({}): {}", e.component, e.message); }
std::string describe(const ProverError::InvariantViolation& e) { return fill("Invariant violation: {}", e.code); }

}  // namespace

std::string ProverError::text() const {
  return std::visit([](const auto& cause) { return describe(cause); }, cause_);
}

Failure fail(const ProverError::Cause& cause) { return Failure(ProverError(cause)); }

Failure protocol_error(std::string_view component, std::string_view message) {
  // Only the views are stored, so both texts must outlive the error, as string literals do.
  return fail(ProverError::Protocol{component, message});
}

Failure invariant_violation(std::string_view code) { return fail(ProverError::InvariantViolation{code}); }

}  // namespace zorvek
