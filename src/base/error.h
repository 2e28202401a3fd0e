// Failures as values. The text of a ProverError is the whole message that the host receives.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/bits.h"

namespace zorvek {

// Every std::string_view below is a string literal.

// The commitment's configuration and its soundness.
namespace ConfigError {
struct SecurityTooLow {
  std::string_view label;
  std::uint64_t estimated_bits, required_bits;
};
struct NoMaskedScalars {};
struct ZeroOuterQueries {};
struct OuterCodeTooLong {
  std::uint64_t length, cap;
};
struct UnsupportedRate {
  std::uint64_t log_inv_rate;
};
struct FoldArityOutOfRange {
  std::uint64_t fold_arity_log;
};
struct EarlyStopTooSmall {
  std::uint64_t early_stop_vars, fold_arity_log;
};
struct TooFewVariables {
  std::uint64_t largest_vars, fold_arity_log;
};
struct CodewordIndexOverflow {
  std::uint64_t num_vars, log_inv_rate;
};
struct NoiseCellsDontFit {
  std::uint64_t polynomial, log_block_rows, noise_cells;
};
}  // namespace ConfigError

// Witness traces and their columns.
namespace TraceError {
struct InvalidParameters {
  std::string_view reason;
};
struct ColumnLengthMismatch {
  std::uint64_t expected, got;
};
}  // namespace TraceError

namespace MerkleError {
struct LeafIndexOutOfBounds {
  std::uint64_t leaf_index, num_leaves;
};
struct NoLevelBelow {
  std::uint64_t level;
};
struct SubtreeRootMismatch {
  std::uint64_t subtree;
};
struct SubtreesDoNotTile {
  std::uint64_t num_leaves, level, roots;
};
struct SubtreeNotPowerOfTwo {
  std::uint64_t leaves;
};
}  // namespace MerkleError

namespace TranscriptError {
struct EmptyRange {};
}  // namespace TranscriptError

// The proof as a whole.
namespace ProofError {
struct TooLarge {};  // its buffer would pass the 2 GiB that its offsets can address
}  // namespace ProofError

class ProverError {
 public:
  struct Protocol {
    std::string_view component, message;
  };
  struct InvariantViolation {
    std::string_view code;
  };

  using Cause =
      std::variant<ConfigError::SecurityTooLow, ConfigError::NoMaskedScalars, ConfigError::ZeroOuterQueries,
                   ConfigError::OuterCodeTooLong, ConfigError::UnsupportedRate, ConfigError::FoldArityOutOfRange,
                   ConfigError::EarlyStopTooSmall, ConfigError::TooFewVariables, ConfigError::CodewordIndexOverflow,
                   ConfigError::NoiseCellsDontFit, TraceError::InvalidParameters, TraceError::ColumnLengthMismatch,
                   MerkleError::LeafIndexOutOfBounds, MerkleError::NoLevelBelow, MerkleError::SubtreeRootMismatch,
                   MerkleError::SubtreesDoNotTile, MerkleError::SubtreeNotPowerOfTwo, TranscriptError::EmptyRange,
                   ProofError::TooLarge, Protocol, InvariantViolation>;

  explicit ProverError(const Cause& cause) : cause_(cause) {}

  // The cause when it is a T, else null.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&cause_);
  }

  std::string text() const;

 private:
  Cause cause_;
};

template <class T>
using Result = std::expected<T, ProverError>;

// Each of these converts to any Result: `return fail(MerkleError::NoLevelBelow{level});`.
using Failure = std::unexpected<ProverError>;
[[gnu::cold]] Failure fail(const ProverError::Cause& cause);
[[gnu::cold]] Failure protocol_error(std::string_view component, std::string_view message);
[[gnu::cold]] Failure invariant_violation(std::string_view code);

}  // namespace zorvek

// The value of a Result (or any std::expected); on an error, returns that error from the enclosing function.
#define ZORVEK_TRY(...) ZORVEK_TRY_AS(ZORVEK_JOIN(zorvek_result_, __COUNTER__), __VA_ARGS__)
#define ZORVEK_TRY_AS(result, ...)                       \
  ({                                                     \
    auto result = (__VA_ARGS__);                         \
    if (!result.has_value()) [[unlikely]]                \
      return std::unexpected(std::move(result).error()); \
    *std::move(result);                                  \
  })
#define ZORVEK_JOIN(a, b) ZORVEK_JOIN_EXPANDED(a, b)
#define ZORVEK_JOIN_EXPANDED(a, b) a##b
