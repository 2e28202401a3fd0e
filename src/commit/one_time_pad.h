// The one-time pad of the zero-knowledge layer. Every value that the proof would reveal is masked with the next entry;
// the outer layer commits to the entries and removes them again inside its statement.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "base/cancel.h"
#include "base/error.h"
#include "base/secret.h"
#include "field/b256.h"

namespace zorvek {

class OneTimePad {
 public:
  explicit OneTimePad(SecretVector<B256> values) : values_(std::move(values)) {}

  // The next unused entry. Each is handed out once, in order.
  Result<B256> take() {
    if (next_ == values_.size()) return protocol_error("outer", "one-time pad exhausted");
    return values_[next_++];
  }

  // The number of entries taken so far, which is the index of the next one.
  std::size_t position() const { return next_; }
  std::size_t size() const { return values_.size(); }
  std::span<const B256> values() const { return values_; }

 private:
  SecretVector<B256> values_;
  std::size_t next_ = 0;
};

// Entry i is BLAKE3(seed || i as 8 little-endian bytes), read as a value in polynomial form.
Result<OneTimePad> expand_pad(const Seed& seed, std::size_t count, CancelFlag cancel = {});

}  // namespace zorvek
