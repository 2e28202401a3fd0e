// Half of the basis is x^i, in B128, where the powers repeat after 128 squarings; the other half is x^i X. As
// X^(2^128) = X + 1, the powers j and j + 128 share all their work.
#include "outer/frobenius.h"

#include <array>
#include <cstdint>

#include "base/bits.h"
#include "base/check.h"
#include "field/bytes.h"
#include "field/sequences.h"
#include "poly/eq_table.h"

namespace zorvek {
namespace {

constexpr std::size_t BITS = B256::BITS;
constexpr std::size_t HALF = B128::BITS;
constexpr std::size_t BYTE_VALUES = 256;

// For k below 128.
struct FrobeniusPowers {
  std::array<std::array<B128, HALF>, HALF> of_basis;  // [k][i] = (x^i)^(2^k)
  std::array<B256, HALF> of_x;                        // [k] = X^(2^k)

  FrobeniusPowers() {
    for (std::size_t i = 0; i < HALF; ++i) of_basis[0][i] = i < 64 ? B128(pow2(i), 0) : B128(0, pow2(i - 64));
    of_x[0] = PLANE_BASIS[1];
    for (std::size_t k = 1; k < HALF; ++k) {
      for (std::size_t i = 0; i < HALF; ++i) of_basis[k][i] = square(of_basis[k - 1][i]);
      of_x[k] = square(of_x[k - 1]);
    }
  }
};

const FrobeniusPowers& frobenius_powers() {
  static const FrobeniusPowers powers;
  return powers;
}

constexpr std::size_t WEIGHT_BYTES = sizeof(B256);

// Entry u is the sum of the values whose weight has bit u set, from the sums by each byte.
SecretVector<B256> bit_plane_sums(SecretVector<B256>& buckets) {
  SecretVector<B256> planes(BITS, B256::zero());
  for (std::size_t u = BITS; u-- > 0;) {
    B256* bucket = &buckets[u / 8 * BYTE_VALUES];
    const std::size_t bit = pow2(u % 8);
    for (std::size_t low = 0; low < bit; ++low) {
      planes[u] += bucket[bit + low];
      bucket[low] += bucket[bit + low];
    }
  }
  return planes;
}

}  // namespace

// Both D and T are tensor products over the levels of the tower, so the sum over m is a product. A level that adjoins
// Xk has the dual basis (1 + Xk, 1) and the weights (1 + r, r); the eight bits of a byte make one more factor.
std::vector<B256> lane_mix_polynomial(ColumnType type, std::span<const TowerB256> rmix) {
  const std::size_t width = column_type_bits(type);
  const std::size_t bit_coordinates = type == ColumnType::Bit ? 3 : 0;
  ZORVEK_CHECK(rmix.size() >= packed_eq_coordinates(type), "a lane mix lacks challenges");
  std::vector<B256> point = from_tower(rmix.first(packed_eq_coordinates(type)));
  std::vector<B256> byte_duals;
  byte_duals.reserve(std::size(B8_DUAL_BASIS));
  for (const std::uint8_t dual : B8_DUAL_BASIS) byte_duals.push_back(from_tower(TowerB256::from_integer(dual)));

  std::vector<B256> map(BITS, B256::zero());
  for (std::size_t j = 0; j < BITS; ++j) {
    if (j % width == 0) {
      map[j] = bit_coordinates == 0 ? B256::one()
                                    : dot_product(byte_duals, eq_table(std::span(point).first(bit_coordinates)));
      for (std::size_t i = bit_coordinates; i < point.size(); ++i) {
        map[j] *= B256::one() + tower_basis_element<B256>(width << i) * (B256::one() + point[i]);
      }
    }
    for (B256& coordinate : point) coordinate = square(coordinate);
  }
  return map;
}

std::vector<B256> linearized_map_rows(std::span<const B256> coefficients) {
  ZORVEK_CHECK(coefficients.size() == BITS, "a linearized polynomial has 256 coefficients");
  const FrobeniusPowers& powers = frobenius_powers();
  std::vector<MixedAccumulator> sums(BITS);
  for (std::size_t k = 0; k < HALF; ++k) {
    if (coefficients[k].is_zero() && coefficients[HALF + k].is_zero()) continue;
    const B256 low = coefficients[k] + coefficients[HALF + k];
    const B256 high = low * powers.of_x[k] + coefficients[HALF + k];
    for (std::size_t i = 0; i < HALF; ++i) {
      sums[i].add_product(powers.of_basis[k][i], low);
      sums[HALF + i].add_product(powers.of_basis[k][i], high);
    }
  }
  std::vector<B256> rows(BITS);
  for (std::size_t u = 0; u < BITS; ++u) rows[u] = sums[u].reduce();
  return rows;
}

FrobeniusSums::FrobeniusSums() : buckets_(WEIGHT_BYTES * BYTE_VALUES, B256::zero()) {}

void FrobeniusSums::add(const B256& value, const B256& weight) {
  const auto bytes = serialize(weight);
  for (std::size_t q = 0; q < bytes.size(); ++q) buckets_[q * BYTE_VALUES + bytes[q]] += value;
}

SecretVector<B256> FrobeniusSums::sums(std::size_t step) && {
  ZORVEK_CHECK(HALF % step == 0, "Frobenius sums: the step does not divide 128");
  const FrobeniusPowers& powers = frobenius_powers();
  const SecretVector<B256> planes = bit_plane_sums(buckets_);
  SecretVector<B256> sums(BITS, B256::zero());
  for (std::size_t k = 0; k < HALF; k += step) {
    const B256 low = dot_product(powers.of_basis[k], std::span(planes).first(HALF));
    const B256 high = dot_product(powers.of_basis[k], std::span(planes).last(HALF));
    sums[k] = low + high * powers.of_x[k];
    sums[HALF + k] = sums[k] + high;
  }
  return sums;
}

}  // namespace zorvek
