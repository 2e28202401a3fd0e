/*
 * Derives the Cantor basis once, in tower coordinates of B64, and converts it for each field on
 * first use. RootFinder inverts x^2 + x by elimination; the chain feeds each root back in as the
 * next right-hand side, and the basis of a field is a prefix of that chain. The tables are
 * function-local statics, so the spans handed out stay valid.
 */
#include "encoding/cantor_basis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "base/check.h"
#include "field/b256.h"
#include "field/lane.h"
#include "field/tower.h"

namespace zorvek {
namespace {

constexpr std::size_t MAX_DIMENSION = 64;

// Solves x^2 + x = c in B64, in tower coordinates. The map is GF(2)-linear with kernel {0, 1}, so on the elements whose
// coordinate 0 is clear it is one to one, and elimination inverts it.
class RootFinder {
 public:
  // Each image is reduced before it is stored. None vanishes, as the map is one to one here, so
  // its lowest set bit names a slot still empty.
  RootFinder() {
    for (std::size_t bit = 1; bit < 64; ++bit) {
      const B64 x = tower_basis_element<B64>(bit);
      const Row row = reduce({to_tower(square(x) + x), std::uint64_t{1} << bit});
      pivots_[std::countr_zero(row.image)] = row;
    }
  }

  // The preimages of the pivots that cancel c add up to a root. Its bit 0 is clear, since the
  // constructor starts at bit 1.
  std::uint64_t root(std::uint64_t c) const {
    const Row row = reduce({c, 0});
    ZORVEK_CHECK(row.image == 0, "Cantor chain has no next basis element");
    return row.preimage;
  }

 private:
  struct Row {
    std::uint64_t image = 0;
    std::uint64_t preimage = 0;
  };

  // Goes from the low bit up because a pivot changes no bit below its own. An empty pivot is zero
  // and leaves the row alone.
  Row reduce(Row row) const {
    for (std::size_t bit = 0; bit < 64; ++bit) {
      if ((row.image >> bit & 1) != 0) row = {row.image ^ pivots_[bit].image, row.preimage ^ pivots_[bit].preimage};
    }
    return row;
  }

  std::array<Row, 64> pivots_{};  // by the lowest set bit of the image
};

const std::array<std::uint64_t, MAX_DIMENSION>& tower_chain() {
  static const auto chain = [] {
    const RootFinder finder;
    std::array<std::uint64_t, MAX_DIMENSION> elements{1};
    for (std::size_t i = 1; i < MAX_DIMENSION; ++i) elements[i] = finder.root(elements[i - 1]);
    return elements;
  }();
  return chain;
}

template <class F>
F element_of(std::uint64_t tower_coordinates) {
  if constexpr (WordField<F>) {
    return lane_from_tower<F>(static_cast<typename F::Word>(tower_coordinates));
  } else {
    return F(lift(element_of<B64>(tower_coordinates)));
  }
}

}  // namespace

template <class F>
std::span<const F> cantor_basis() {
  static const auto basis = [] {
    std::array<F, std::min(F::BITS, MAX_DIMENSION)> elements;
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = element_of<F>(tower_chain()[i]);
    return elements;
  }();
  return basis;
}

template <class F>
F cantor_point(std::uint64_t index) {
  const std::span<const F> basis = cantor_basis<F>();
  // In B8, index 255 passes and 256, nine bits wide, does not. Index 5 gives b_0 + b_2.
  ZORVEK_CHECK(static_cast<std::size_t>(std::bit_width(index)) <= basis.size(), "the field has no such domain point");
  F point{};
  for (; index != 0; index &= index - 1) point += basis[std::countr_zero(index)];
  return point;
}

template std::span<const B8> cantor_basis();
template std::span<const B16> cantor_basis();
template std::span<const B32> cantor_basis();
template std::span<const B64> cantor_basis();
template std::span<const B128> cantor_basis();
template std::span<const B256> cantor_basis();
template B8 cantor_point(std::uint64_t);
template B16 cantor_point(std::uint64_t);
template B32 cantor_point(std::uint64_t);
template B64 cantor_point(std::uint64_t);
template B128 cantor_point(std::uint64_t);
template B256 cantor_point(std::uint64_t);

}  // namespace zorvek
