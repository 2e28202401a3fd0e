// The lane mix of a narrow column type of w bits: cut the tower coordinates of v into lanes v_l of w bits, and
//
//   mix(v) = sum_l eq(rmix, l) v_l.
//
// The map is linear over GF(2) only, so a hidden v enters an affine row through its linearized polynomial. With
// L_j = sum_m D_m mix(basis element m)^(2^j) over the dual basis D,
//
//   r mix(v) = r L_0 v + sum_(j > 0) (L_j r^(2^j) v)^(2^(256 - j)),
//
// and the last sum, taken over all claims at once, is a chain of 255 squarings: x_k = x_(k+1)^2 + t_k, where
// t_(255-j) = sum L_j r^(2^j) v, gives it as x_0^2.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "field/column_type.h"
#include "support/verifier/equations.h"

namespace zorvek::test::verifier {

class LaneMix {
 public:
  LaneMix(ColumnType type, std::span<const B256> rmix);

  Elements operator()(std::span<const B256> values) const;

  // L_0 to L_255.
  Elements linearized() const;

 private:
  std::size_t width_;
  Elements lane_weights_;
  Elements byte_images_;  // entry 256 i + b: the mix of the element whose tower byte i is b, the others being 0
};

// The sum of weight * mix(value) over claims of all types; for B128 the mix is the identity.
class MixedSum {
 public:
  MixedSum(Elements rmix, Equations& equations) : rmix_(std::move(rmix)), equations_(equations) {}

  void add(ColumnType type, const B256& weight, const Value& value) { terms_[type].push_back({weight, value}); }

  // After the last `add`. With zero knowledge and narrow claims this takes the wires of the chain.
  Value total();

  // After `total`: takes the rows of the chain.
  void require_chain();

  // For a type that was added, after `total`.
  Elements mix(ColumnType type, std::span<const B256> values) const;

 private:
  Elements rmix_;
  Equations& equations_;
  std::map<ColumnType, std::vector<Equations::Term>> terms_;
  std::map<ColumnType, LaneMix> mixes_;
  std::map<ColumnType, Elements> linearized_;
  std::vector<Wire> chain_;
};

}  // namespace zorvek::test::verifier
