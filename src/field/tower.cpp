// The changes between tower coordinates and polynomial form, and the bases built on them.
#include "field/tower.h"

#include <bit>

#include "base/check.h"
#include "field/generators.h"
#include "field/shuffle_map.h"

namespace zorvek {
namespace {

using generators::Matrix;

// A 128 x 128 bit matrix for one value at a time, cut into diagonals of bytes: byte k of diagonal (r, j) is what bit j
// of input byte k adds to output byte k + r. So eight byte-wise masks serve all 128 rows, and Horner's rule over r
// rotates the sums into place.
class DiagonalMatrix {
 public:
  constexpr explicit DiagonalMatrix(const Matrix<128>& rows) {
    for (std::size_t r = 0; r < 16; ++r) {
      for (std::size_t i = 0; i < 128; ++i) {
        diagonals_[r][i % 8][i / 8] = static_cast<std::uint8_t>(rows[i] >> (8 * ((i / 8 + r) % 16)));
      }
    }
  }

  V128 operator()(V128 value) const {
    std::array<V128, 8> masks;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < 8; ++j) masks[j] = bit_mask<8>(value, splat<8>(1U << j));
    V128 image{};
    for (std::size_t r = 16; r-- > 0;) {
      V128 sum{};
#pragma GCC unroll 8
      for (std::size_t j = 0; j < 8; ++j) sum ^= masks[j] & V128::load(diagonals_[r][j].data());
      image = extract_bytes<15>(image, image) ^ sum;
    }
    return image;
  }

 private:
  alignas(16) std::array<std::array<std::array<std::uint8_t, 16>, 8>, 16> diagonals_{};
};

struct BasisChange {
  constexpr explicit BasisChange(const Matrix<128>& rows)
      : single(rows), bulk([&](std::size_t i) { return rows[i]; }) {}

  template <typename From, typename To>
  void apply(std::span<const From> values, std::span<To> out) const {
    ZORVEK_CHECK(values.size() == out.size(), "basis change: the lists differ in length");
    bulk.apply(values.data(), out.data(), values.size_bytes() / sizeof(B128));
  }

  DiagonalMatrix single;
  ShuffleMap<16, 16> bulk;
};

constexpr BasisChange FROM_TOWER(generators::TOWER_TO_POLYNOMIAL_ROWS);
constexpr BasisChange TO_TOWER(generators::POLYNOMIAL_TO_TOWER_ROWS);

}  // namespace

constinit const std::array<B128, 128> TOWER_TO_POLYNOMIAL =
    generators::rows_as<B128>(generators::TOWER_TO_POLYNOMIAL_ROWS);
constinit const std::array<TowerB128, 128> POLYNOMIAL_TO_TOWER =
    generators::rows_as<TowerB128>(generators::POLYNOMIAL_TO_TOWER_ROWS);

B128 from_tower(const TowerB128& value) { return B128(FROM_TOWER.single(V128::load(value.words.data()))); }
B256 from_tower(const TowerB256& value) { return {from_tower(value.lo()), from_tower(value.hi())}; }
TowerB128 to_tower(B128 value) { return std::bit_cast<TowerB128>(TO_TOWER.single(value.bits)); }
TowerB256 to_tower(const B256& value) { return TowerB256::from_halves(to_tower(value.lo), to_tower(value.hi)); }

void from_tower(std::span<const TowerB128> values, std::span<B128> out) { FROM_TOWER.apply(values, out); }
void from_tower(std::span<const TowerB256> values, std::span<B256> out) { FROM_TOWER.apply(values, out); }
void to_tower(std::span<const B128> values, std::span<TowerB128> out) { TO_TOWER.apply(values, out); }
void to_tower(std::span<const B256> values, std::span<TowerB256> out) { TO_TOWER.apply(values, out); }

std::vector<B256> from_tower(std::span<const TowerB256> values) {
  std::vector<B256> out(values.size());
  from_tower(values, out);
  return out;
}

std::vector<TowerB256> to_tower(std::span<const B256> values) {
  std::vector<TowerB256> out(values.size());
  to_tower(values, out);
  return out;
}

B256 tower_unit_element(std::size_t stride, std::size_t p) {
  ZORVEK_CHECK(p * stride < 32, "tower_unit_element: byte position out of range");
  return tower_basis_element<B256>(8 * p * stride);
}

// At each level the dual of the basis (1, X) is (1 + X, 1). So the dual of the monomial J is the product of 1 + Xk over
// the variables that J lacks: the sum of all monomials disjoint from J.
B256 dual_basis_element(std::size_t d) {
  ZORVEK_CHECK(d < 256, "dual_basis_element: index out of range");
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if ((k & (d / 8)) == 0) bytes[k] = B8_DUAL_BASIS[d % 8];
  }
  return from_tower(std::bit_cast<TowerB256>(bytes));
}

std::vector<B256> linearized_basis_images(std::span<const B256> vectors) {
  ZORVEK_CHECK(vectors.size() <= 256, "linearized_basis_images: more than 256 vectors");
  std::vector<B256> images(256);
  std::array<B256, 16> sums;
  // Four tower coordinates at a time. Each half of the polynomial form reaches only the same half of the tower.
  for (std::size_t first = 0; first < vectors.size(); first += 4) {
    fill_subset_sums(vectors.subspan(first), sums);
    const std::size_t half = first / 128;
    for (std::size_t bit = 0; bit < 128; ++bit) {
      const std::uint64_t coordinates = POLYNOMIAL_TO_TOWER[bit].words[first / 64 % 2];
      images[128 * half + bit] += sums[(coordinates >> (first % 64)) & 0x0F];
    }
  }
  return images;
}

TowerB128 tower_mul(const TowerB128& a, const TowerB128& b) { return to_tower(from_tower(a) * from_tower(b)); }
TowerB256 tower_mul(const TowerB256& a, const TowerB256& b) { return to_tower(from_tower(a) * from_tower(b)); }
TowerB128 tower_invert(const TowerB128& a) { return to_tower(inverse(from_tower(a))); }
TowerB256 tower_invert(const TowerB256& a) { return to_tower(inverse(from_tower(a))); }

}  // namespace zorvek
