/*
 * Evaluates a weighted sum of lane-mixed claims whose values may be partly hidden. Known parts go
 * through byte lookup tables, while hidden parts enter as linear terms plus one chain of wires
 * shared by the claims of all narrow types. The order of calls is fixed: add the claims, then call
 * total, which builds the mixes and takes the wires, then require_chain, which ties those wires to
 * the claims.
 */
#include "support/verifier/lane_mixes.h"

#include <array>
#include <bit>

#include "base/bits.h"
#include "field/sequences.h"
#include "field/tower.h"

namespace zorvek::test::verifier {
namespace {

constexpr std::size_t CHAIN_WIRES = 255;

// What the claims of one type add to the rows x_k + z_(k+1) + t_k, which are every other row from `first_row` on.
std::vector<Equations::Term> chain_inputs(std::vector<Equations::Term> claims, Elements linearized,
                                          std::span<const B256> scales, std::size_t first_row) {
  // L_j feeds wire k = 255 - j, whose row is first_row + 2k: j = 255 lands on first_row itself and
  // j = 1 on first_row + 508. L_0 is left out because total applies it directly.
  for (std::size_t j = 1; j <= CHAIN_WIRES; ++j) linearized[j] *= scales[first_row + 2 * (CHAIN_WIRES - j)];
  for (auto& [weight, value] : claims) {
    B256Accumulator sum;
    for (std::size_t j = 1; j <= CHAIN_WIRES; ++j) {
      // After j squarings the weight is r^(2^j), so the squaring must run even where L_j is zero.
      weight = square(weight);
      if (!linearized[j].is_zero()) sum.add_product(linearized[j], weight);
    }
    weight = sum.reduce();
    value = value.hidden_part();
  }
  return claims;
}

}  // namespace

LaneMix::LaneMix(ColumnType type, std::span<const B256> rmix)
    : width_(column_type_bits(type)),
      lane_weights_(eq_weights(rmix.first(log2_exact(256 / width_)))),
      byte_images_(32 * 256, B256::zero()) {
  for (std::size_t m = 0; m < 256; ++m) {
    const B256 image = lane_weights_[m / width_] * tower_basis_element<B128>(m % width_);
    B256* table = &byte_images_[256 * (m / 8)];
    // Each bit doubles the filled part of its byte's table: bit 2 writes entries 4 to 7 from
    // entries 0 to 3. This needs m to ascend and entry 0 to stay zero.
    for (std::size_t low = 0; low < pow2(m % 8); ++low) table[pow2(m % 8) + low] = table[low] + image;
  }
}

Elements LaneMix::operator()(std::span<const B256> values) const {
  Elements mixed;
  for (const TowerB256& coordinates : to_tower(values)) {
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 32>>(coordinates);
    B256 sum{};
    for (std::size_t i = 0; i < bytes.size(); ++i) sum += byte_images_[256 * i + bytes[i]];
    mixed.push_back(sum);
  }
  return mixed;
}

// The mix is linear over the lane's field, so only the L_j with j a multiple of w are not zero; and such a power fixes
// the lane's basis elements.
Elements LaneMix::linearized() const {
  Elements duals(lane_weights_.size(), B256::zero());
  for (std::size_t m = 0; m < 256; ++m)
    duals[m / width_] += dual_basis_element(m) * tower_basis_element<B128>(m % width_);
  Elements powers = lane_weights_;
  Elements coefficients(256, B256::zero());
  for (std::size_t j = 0; j < 256; ++j) {
    // Here powers holds the lane weights raised to 2^j, so the squaring has to come after this
    // use.
    if (j % width_ == 0) coefficients[j] = dot_product(duals, powers);
    for (B256& power : powers) power = square(power);
  }
  return coefficients;
}

Elements MixedSum::mix(ColumnType type, std::span<const B256> values) const {
  return type == ColumnType::B128 ? Elements(values.begin(), values.end()) : mixes_.at(type)(values);
}

Value MixedSum::total() {
  Value sum;
  for (const auto& [type, terms] : terms_) {
    B256 hidden_factor = B256::one();
    if (type != ColumnType::B128) {
      const LaneMix& lane_mix = mixes_.try_emplace(type, type, rmix_).first->second;
      // The mix is additive, so the hidden part can be split off: L_0 covers its linear term and
      // the chain covers the higher powers.
      if (equations_.zero_knowledge()) hidden_factor = (linearized_[type] = lane_mix.linearized())[0];
    }
    Elements known;
    for (const Equations::Term& term : terms) known.push_back(term.value.known);
    known = mix(type, known);
    for (std::size_t i = 0; i < terms.size(); ++i) {
      sum += terms[i].weight * (hidden_factor * terms[i].value.hidden_part() + known[i]);
    }
  }
  if (linearized_.empty()) return sum;
  while (chain_.size() < CHAIN_WIRES) chain_.push_back(equations_.new_wire());
  return sum + chain_[0].z;
}

void MixedSum::require_chain() {
  // Read before the chain adds its rows, because the batched terms address them by absolute row
  // number.
  const std::size_t first_row = equations_.row_count();
  for (std::size_t k = 0; k < chain_.size(); ++k) {
    equations_.require_zero(chain_[k].x + (k + 1 < chain_.size() ? chain_[k + 1].z : Value{}), "chain of squares");
    // With y = x, the product z of the wire is the square of x.
    equations_.require_zero(chain_[k].y + chain_[k].x, "chain of squares");
  }
  for (const auto& entry : linearized_) {
    equations_.add_batched_terms(
        [claims = terms_.at(entry.first), linearized = entry.second, first_row](std::span<const B256> scales) {
          return chain_inputs(claims, linearized, scales, first_row);
        });
  }
}

}  // namespace zorvek::test::verifier
