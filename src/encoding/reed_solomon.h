// The Reed-Solomon code of the outer layer. A message is the k values of a polynomial of degree below k at
// omega(0 .. k - 1); its codeword is the n values at shift + omega(0 .. n - 1). The shift is b_(log n), so the two
// domains are disjoint and no codeword position repeats a message value.
#pragma once

#include <cstddef>
#include <span>

#include "base/error.h"
#include "field/b256.h"

namespace zorvek {

class ReedSolomonCode {
 public:
  // Both lengths are powers of two, with 2 <= message_len < domain_len.
  static Result<ReedSolomonCode> create(std::size_t message_len, std::size_t domain_len);

  std::size_t message_len() const { return message_len_; }
  std::size_t domain_len() const { return domain_len_; }
  const B256& shift() const { return shift_; }

  // `row` has domain_len cells, of which only the first message_len, the message, are read.
  Result<void> encode_in_place(std::span<B256> row) const;

 private:
  ReedSolomonCode(std::size_t message_len, std::size_t domain_len);

  B256 shift_;
  std::size_t message_len_;
  std::size_t domain_len_;
};

}  // namespace zorvek
