// Inverses in B128 and B256, by the same steps for every value.
#include "field/b128.h"
#include "field/b256.h"

namespace zorvek {

// a^(2^128 - 2) = e(127)^2 for e(k) = a^(2^k - 1), and e(2k + 1) = (e(k)^(2^k) e(k))^2 a  (Itoh and Tsujii).
B128 inverse(B128 a) {
  B128 e = a;
  for (std::size_t k = 1; k < 127; k = 2 * k + 1) {
    B128 shifted = e;
    for (std::size_t i = 0; i < k; ++i) shifted = square(shifted);
    e = square(shifted * e) * a;
  }
  return square(e);
}

// The conjugate of a0 + a1 X is (a0 + a1) + a1 X, and their product, the norm, lies in B128.
B256 inverse(const B256& a) {
  const B256 conjugate{a.lo + a.hi, a.hi};
  const B128 norm = a.lo * conjugate.lo + B256_ALPHA * square(a.hi);
  return inverse(norm) * conjugate;
}

std::optional<B256> B256::invert() const {
  if (is_zero()) return std::nullopt;
  return inverse(*this);
}

}  // namespace zorvek
