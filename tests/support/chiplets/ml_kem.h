// The ring arithmetic of ML-KEM, straight from FIPS 203 and with none of the chiplets' tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/random.h"

namespace zorvek::test {

inline constexpr std::uint32_t ML_KEM_Q = 3329;

using Poly = std::vector<std::uint32_t>;

// It begins with q - 1 and 0.
Poly random_poly(Random& random, std::size_t coefficients = 256);

// Algorithms 9, 10 and 11.
Poly ntt(Poly f);
Poly inverse_ntt(Poly f);
Poly multiply_ntts(const Poly& f, const Poly& g);

// Modulo X^256 + 1.
Poly schoolbook_product(const Poly& f, const Poly& g);

// Coefficient by coefficient.
Poly poly_sum(Poly f, const Poly& g);
Poly poly_difference(Poly f, const Poly& g);
Poly pointwise_product(Poly f, const Poly& g);

}  // namespace zorvek::test
