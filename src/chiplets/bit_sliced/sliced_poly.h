// Polynomials with bit coefficients, for 64 row pairs at once: bit j of every word belongs to pair j of a block.
//
// In the first round (mode 0) a bit source with the bits a, b on the rows of a pair is the line a + X (a + b). After
// one variable is bound to r (mode 1), a pair stands for four stored rows a, b, c, d, and the source is
//
//   a + r (a + b) + X (a + c) + r X (a + b + c + d).
//
// Keeping r as a second variable keeps the coefficients in GF(2), so that sums are XORs and products ANDs. Field
// elements first appear when the constraints are weighted.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/check.h"
#include "field/b256.h"
#include "skip/weighted_sums.h"

namespace zorvek {

inline constexpr std::size_t SLICED_BLOCK_PAIRS = 64;
inline constexpr std::size_t MAX_SLICED_DEGREE = 3;

// MODE is the number of bound variables, 0 or 1. The default value is zero.
template <std::size_t MODE>
struct BitSliced {
  static_assert(MODE <= 1);
  static constexpr std::size_t ROWS_PER_PAIR = std::size_t{2} << MODE;
  static constexpr std::size_t X_POWERS = MAX_SLICED_DEGREE + 1;
  static constexpr std::size_t R_POWERS = MODE * MAX_SLICED_DEGREE + 1;

  std::array<std::array<std::uint64_t, X_POWERS>, R_POWERS> limbs{};  // [i][k]: the coefficient of r^i X^k
  std::size_t degree = 0;                                             // a bound on the degree in X, and on that in r

  static BitSliced one() {
    BitSliced value;
    value.limbs[0][0] = ~std::uint64_t{0};
    return value;
  }

  // A source, from its bits on each of the stored rows of the pairs.
  static BitSliced from_rows(const std::array<std::uint64_t, ROWS_PER_PAIR>& rows) {
    BitSliced value{.degree = 1};
    if constexpr (MODE == 0) {
      value.limbs[0] = {rows[0], rows[0] ^ rows[1]};
    } else {
      value.limbs[0] = {rows[0], rows[0] ^ rows[2]};
      value.limbs[1] = {rows[0] ^ rows[1], rows[0] ^ rows[1] ^ rows[2] ^ rows[3]};
    }
    return value;
  }

  friend BitSliced operator+(BitSliced a, const BitSliced& b) {
    for (std::size_t i = 0; i < R_POWERS; ++i) {
      for (std::size_t k = 0; k < X_POWERS; ++k) a.limbs[i][k] ^= b.limbs[i][k];
    }
    a.degree = std::max(a.degree, b.degree);
    return a;
  }

  friend BitSliced operator*(const BitSliced& a, const BitSliced& b) {
    BitSliced product{.degree = a.degree + b.degree};
    ZORVEK_CHECK(product.degree <= MAX_SLICED_DEGREE, "a bit-sliced product exceeds the third degree");
    for (std::size_t i = 0; i <= MODE * a.degree; ++i) {
      for (std::size_t j = 0; j <= MODE * b.degree; ++j) {
        for (std::size_t k = 0; k <= a.degree; ++k) {
          for (std::size_t l = 0; l <= b.degree; ++l) product.limbs[i + j][k + l] ^= a.limbs[i][k] & b.limbs[j][l];
        }
      }
    }
    return product;
  }
};

// A polynomial in X for each pair of a block.
struct PairPolynomials {
  std::array<std::array<B256, SLICED_BLOCK_PAIRS>, MAX_SLICED_DEGREE + 1> coefficients;  // [k][j]: of X^k, on pair j
  std::size_t degree;

  [[nodiscard]] B256 at(std::size_t pair, const B128Multiplier& x) const {
    B256 value = coefficients[degree][pair];
    for (std::size_t k = degree; k-- > 0;) value = x * value + coefficients[k][pair];
    return value;
  }
};

// sum_g w_g * v_g, of bit-sliced values v_g with field weights. The terms are kept and weighed together.
template <std::size_t MODE>
class BitSlicedSum {
 public:
  void add(const B256& weight, const BitSliced<MODE>& value) {
    degree_ = std::max(degree_, value.degree);
    for (std::size_t i = 0; i <= MODE * value.degree; ++i) {
      for (std::size_t k = 0; k <= value.degree; ++k) {
        if (value.limbs[i][k] == 0) continue;
        limbs_[i][k].weights.push_back(weight);
        limbs_[i][k].planes.push_back(value.limbs[i][k]);
      }
    }
  }

  // Sets `out` to the sum on the first `pairs` pairs, with r put in. The sum is then empty again.
  void collapse(const B256Multiplier& r, std::size_t pairs, PairPolynomials& out) {
    out.degree = std::exchange(degree_, 0);
    for (std::size_t k = 0; k <= out.degree; ++k) {
      const std::span<B256> coefficients = std::span(out.coefficients[k]).first(pairs);
      std::ranges::fill(coefficients, B256::zero());
      for (std::size_t i = MODE * out.degree + 1; i-- > 0;) {
        auto& [weights, planes] = limbs_[i][k];
        add_weighted_bits(weights, planes, coefficients);
        weights.clear();
        planes.clear();
        if (i == 0) break;
        for (B256& coefficient : coefficients) coefficient = r * coefficient;
      }
    }
  }

 private:
  struct Limb {
    std::vector<B256> weights;
    std::vector<std::uint64_t> planes;
  };

  std::array<std::array<Limb, BitSliced<MODE>::X_POWERS>, BitSliced<MODE>::R_POWERS> limbs_;
  std::size_t degree_ = 0;
};

}  // namespace zorvek
