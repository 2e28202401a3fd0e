// The ring Z_q[X] / (X^256 + 1) of the polynomial chiplets, and its tables of powers of zeta. Below, rev(i) is i with
// its `layers` low bits reversed. All of this is public, so none of it needs to run in constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvek {

inline constexpr std::size_t POLY_COEFFICIENTS = 256;
inline constexpr std::size_t POLY_PAIRS = POLY_COEFFICIENTS / 2;

struct NttParams {
  std::size_t layers = 0;   // of butterflies in a transform, 1 to 7
  std::uint32_t q = 0;      // the modulus
  std::uint32_t zeta = 0;   // a root of unity of order 2^(layers + 1)
  std::uint32_t n_inv = 0;  // 2^-layers, which scales an inverse transform
};

// FIPS 203.
inline constexpr NttParams ML_KEM_PARAMS{.layers = 7, .q = 3329, .zeta = 17, .n_inv = 3303};

// zeta^rev(i), for i < 2^layers.
std::vector<std::uint32_t> twiddle_table(const NttParams& params);

// gamma_k = zeta^(2 rev(k) + 1), for k < 2^layers: pair k of a transformed polynomial is a residue modulo
// X^2 - gamma_k.
std::vector<std::uint32_t> gamma_table(const NttParams& params);

}  // namespace zorvek
