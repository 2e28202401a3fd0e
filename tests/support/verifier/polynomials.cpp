#include "support/verifier/polynomials.h"

#include <array>
#include <bit>

#include "field/tower.h"

namespace zorvek::test::verifier {
namespace {

// b_0 = 1, and b_k is the root of x^2 + x = b_(k-1) whose tower bit 0 is clear. All lie in the 64-bit subfield, where
// x^2 + x is a linear map on the tower coordinates: solve it by elimination.
std::array<B128, 64> cantor_elements() {
  struct Equation {
    std::uint64_t image = 0, root = 0;
  };
  std::array<Equation, 65> by_width{};
  const auto reduce = [&](Equation e) {
    while (by_width[std::bit_width(e.image)].image != 0) {
      const Equation& pivot = by_width[std::bit_width(e.image)];
      e = {e.image ^ pivot.image, e.root ^ pivot.root};
    }
    return e;
  };
  for (std::size_t bit = 1; bit < 64; ++bit) {
    const B128 x = tower_basis_element<B128>(bit);
    const Equation e = reduce({to_tower(square(x) + x).words[0], std::uint64_t{1} << bit});
    by_width[std::bit_width(e.image)] = e;
  }
  std::array<B128, 64> elements{};
  std::uint64_t coordinates = 1;
  for (B128& element : elements) {
    element = from_tower(TowerB128::from_integer(coordinates));
    coordinates = reduce({coordinates, 0}).root;
  }
  return elements;
}

}  // namespace

B256 eq_weight(std::span<const B256> point, std::uint64_t row) {
  B256 weight = B256::one();
  for (std::size_t j = 0; j < point.size(); ++j) weight *= ((row >> j) & 1) != 0 ? point[j] : B256::one() + point[j];
  return weight;
}

Elements eq_weights(std::span<const B256> point, Elements low) {
  for (const B256& r : point) {
    const std::size_t half = low.size();
    low.resize(2 * half);
    for (std::size_t i = 0; i < half; ++i) {
      low[half + i] = low[i] * r;
      low[i] += low[half + i];
    }
  }
  return low;
}

B256 multilinear_value(Elements values, std::span<const B256> point) {
  for (const B256& r : point) {
    const std::size_t half = values.size() / 2;
    for (std::size_t i = 0; i < half; ++i) values[i] = values[2 * i] + r * (values[2 * i] + values[2 * i + 1]);
    values.resize(half);
  }
  return values.at(0);
}

B128 omega(std::uint64_t index) {
  static const std::array<B128, 64> elements = cantor_elements();
  B128 point{};
  for (; index != 0; index &= index - 1) point += elements[std::countr_zero(index)];
  return point;
}

Elements lagrange_weights(std::span<const B128> points, std::size_t coset_size, const B256& r) {
  Elements weights(points.size());
  B256 before = B256::one();
  B128 scale{};  // 1 / prod_(j != i) (x_i + x_j), which is the same throughout a coset
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i % coset_size == 0) {
      B128 denominator = B128::one();
      for (std::size_t j = 0; j < points.size(); ++j) denominator *= j == i ? B128::one() : points[i] + points[j];
      scale = inverse(denominator);
    }
    weights[i] = scale * before;
    before *= r + points[i];
  }
  B256 after = B256::one();
  for (std::size_t i = points.size(); i-- > 0;) {
    weights[i] *= after;
    after *= r + points[i];
  }
  return weights;
}

B256 novel_value(Elements coefficients, std::uint64_t index) {
  for (std::size_t half = coefficients.size() / 2; half != 0; half /= 2, index >>= 1) {
    const B128 s = omega(index);
    for (std::size_t j = 0; j < half; ++j) coefficients[j] = coefficients[2 * j] + s * coefficients[2 * j + 1];
  }
  return coefficients.at(0);
}

// A block of 2^(k+1) coefficients is low + s_k high, and s_k is constant on each half of the block's points.
Elements novel_values(Elements coefficients) {
  for (std::size_t half = coefficients.size() / 2; half != 0; half /= 2) {
    for (std::size_t block = 0; block < coefficients.size(); block += 2 * half) {
      const B128 s = omega(block / half);
      for (std::size_t j = block; j < block + half; ++j) {
        coefficients[j] += s * coefficients[j + half];
        coefficients[j + half] += coefficients[j];
      }
    }
  }
  return coefficients;
}

}  // namespace zorvek::test::verifier
