// The additive transform between the 2^N coefficients of a polynomial in the novel basis
//
//   X_j(x) = the product of s_k(x) over the set bits k of j
//
// and its values at shift + omega(i), i < 2^N, in natural order (cantor_basis.h has s_k and omega).
//
// Layer n cuts the words into blocks of 2^(n+1) and pairs word u of a block's first half with word v of its second.
// With the twiddle w = s_n(shift) + omega(2E) of block E, the forward butterfly is u += w v, v += u. The forward
// transform runs layers N - 1 down to 0; the inverse undoes them from 0 up.
#pragma once

#include <cstddef>
#include <span>

#include "base/cancel.h"
#include "field/b256.h"

namespace zorvek {

// F is one of B32, B64, B128 and B256. The transforms work in place on any power of two of words, one included. They
// need no set-up, as the twiddle tables are built once a process, and the long ones use the worker pool. A long one
// looks at `cancel` between its passes over the words, and once it is requested stops where it is: the caller polls it
// after, and drops the words.
template <class F>
struct AdditiveNtt {
  // Coefficients to values.
  static void forward(std::span<F> words, const F& shift, CancelFlag cancel = {});

  // The same for a polynomial of `coefficient_count` coefficients. The words past them count as zero and are not read.
  static void forward_padded(std::span<F> words, std::size_t coefficient_count, const F& shift, CancelFlag cancel = {});

  // Values to coefficients.
  static void inverse(std::span<F> words, const F& shift);
};

}  // namespace zorvek
