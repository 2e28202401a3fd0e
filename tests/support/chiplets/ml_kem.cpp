/*
 * Computes in the ring of ML-KEM with plain modular arithmetic, so that tests have reference
 * values. A product can be reached by two paths, `schoolbook_product`, or `ntt` of both factors,
 * `multiply_ntts` and `inverse_ntt`. Inputs must be reduced below q, which keeps products within
 * 32 bits and differences from wrapping.
 */
#include "support/chiplets/ml_kem.h"

namespace zorvek::test {
namespace {

constexpr std::uint32_t Q = ML_KEM_Q;

// Reverses seven bits: 1 becomes 64, and 3 becomes 96.
std::size_t bit_rev7(std::size_t i) {
  std::size_t reversed = 0;
  for (std::size_t k = 0; k < 7; ++k, i /= 2) reversed = 2 * reversed + i % 2;
  return reversed;
}

std::uint32_t zeta_power(std::size_t exponent) {
  std::uint32_t power = 1;
  while (exponent-- > 0) power = power * 17 % Q;
  return power;
}

}  // namespace

Poly random_poly(Random& random, std::size_t coefficients) {
  Poly f{Q - 1, 0};
  while (f.size() < coefficients) f.push_back(static_cast<std::uint32_t>(random.below(Q)));
  return f;
}

Poly ntt(Poly f) {
  for (std::size_t i = 1, len = 128; len >= 2; len /= 2) {
    for (std::size_t start = 0; start < 256; start += 2 * len) {
      const std::uint32_t zeta = zeta_power(bit_rev7(i++));
      for (std::size_t j = start; j < start + len; ++j) {
        const std::uint32_t t = zeta * f[j + len] % Q;
        // Must come before the next line, which overwrites the f[j] that both need.
        f[j + len] = (f[j] + Q - t) % Q;
        f[j] = (f[j] + t) % Q;
      }
    }
  }
  return f;
}

Poly inverse_ntt(Poly f) {
  for (std::size_t i = 127, len = 2; len <= 128; len *= 2) {
    for (std::size_t start = 0; start < 256; start += 2 * len) {
      const std::uint32_t zeta = zeta_power(bit_rev7(i--));
      for (std::size_t j = start; j < start + len; ++j) {
        const std::uint32_t t = f[j];
        f[j] = (t + f[j + len]) % Q;
        f[j + len] = zeta * (f[j + len] + Q - t) % Q;
      }
    }
  }
  // Each of the seven layers doubles the values, and 3303 undoes the factor 128: 128 * 3303 = 127
  // * 3329 + 1.
  for (std::uint32_t& coefficient : f) coefficient = coefficient * 3303 % Q;
  return f;
}

Poly multiply_ntts(const Poly& f, const Poly& g) {
  Poly h(256);
  for (std::size_t i = 0; i < 128; ++i) {
    // Each pair is multiplied modulo X^2 - gamma. Pair 0 has gamma 17, and pair 1 has 17^129 =
    // -17, or 3312.
    const std::uint32_t gamma = zeta_power(2 * bit_rev7(i) + 1);
    h[2 * i] = (f[2 * i] * g[2 * i] + f[2 * i + 1] * g[2 * i + 1] % Q * gamma) % Q;
    h[2 * i + 1] = (f[2 * i] * g[2 * i + 1] + f[2 * i + 1] * g[2 * i]) % Q;
  }
  return h;
}

Poly schoolbook_product(const Poly& f, const Poly& g) {
  Poly h(256);
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t j = 0; j < 256; ++j) {
      const std::uint32_t term = f[i] * g[j] % Q;
      // X^256 is -1, so a term that wraps is subtracted: i = 255 and j = 1 lower coefficient 0.
      h[(i + j) % 256] = (h[(i + j) % 256] + (i + j < 256 ? term : Q - term)) % Q;
    }
  }
  return h;
}

Poly poly_sum(Poly f, const Poly& g) {
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = (f[i] + g[i]) % Q;
  return f;
}

Poly poly_difference(Poly f, const Poly& g) {
  // q is added first, because the unsigned difference would wrap when g[i] is the larger.
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = (f[i] + Q - g[i]) % Q;
  return f;
}

Poly pointwise_product(Poly f, const Poly& g) {
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = f[i] * g[i] % Q;
  return f;
}

}  // namespace zorvek::test
