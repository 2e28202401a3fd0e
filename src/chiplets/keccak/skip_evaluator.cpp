/*
 * Computes the skip-round values of one block of 64 rows at a time. `matches` decides whether the
 * sources and the plan fit, and `prepare` makes a state with its own scratch memory. For a block,
 * the state reads one 64-bit plane per source, runs the constraint text with itself as the
 * algebra, and collects one residual per constraint. The root weights fold these into Q, which is
 * extended and only then multiplied by s. Scratch and counter are reused between blocks, so one
 * state serves one block at a time.
 */
#include "chiplets/keccak/skip_evaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

#include "base/secret.h"
#include "chiplets/bit_sliced/plane_reader.h"
#include "chiplets/keccak/constraints.h"
#include "field/packed.h"
#include "skip/bit_extension.h"
#include "skip/weighted_sums.h"

namespace zorvek {
namespace {

constexpr std::size_t BLOCK_VARS = 6;
constexpr std::size_t BLOCK_ROWS = pow2(BLOCK_VARS);
constexpr std::size_t DEGREE = 3;

// A polynomial of the skip variable, on the rows of a block and on coset 1.
struct BlockValue {
  // The operators below write out four vectors, so 64 / LANES has to be 4.
  std::array<PackedB8x16, BLOCK_ROWS / PackedB8x16::LANES> coset;
  // Bit v is the value on row v, so a sum is an XOR and a product an AND.
  std::uint64_t rows;

  [[gnu::always_inline]] friend BlockValue operator+(const BlockValue& f, const BlockValue& g) {
    return {{f.coset[0] + g.coset[0], f.coset[1] + g.coset[1], f.coset[2] + g.coset[2], f.coset[3] + g.coset[3]},
            f.rows ^ g.rows};
  }

  // Two factors of degree at most 63 give degree at most 126, which the 64 rows and 64 coset
  // points still determine. A third factor could reach 189 and would not fit.
  [[gnu::always_inline]] friend BlockValue operator*(const BlockValue& f, const BlockValue& g) {
    return {{f.coset[0] * g.coset[0], f.coset[1] * g.coset[1], f.coset[2] * g.coset[2], f.coset[3] * g.coset[3]},
            f.rows & g.rows};
  }
};

// One worker's evaluator. It is also the algebra over which the text leaves every E_k in `residual_*`.
class KeccakSkipState final : public SkipBlockEvaluator {
 public:
  using Value = BlockValue;
  struct Gate {};

  KeccakSkipState(const BoundRoots& roots, std::span<const LoweredSource> sources, const SkipDomain& domain)
      : roots_(roots), domain_(domain), planes_(roots.sources().size()) {
    // A plane has the same position as its source in `roots.sources()`, which is how `evaluate`
    // and `extended` find it.
    for (std::size_t position = 0; position < planes_.size(); ++position) {
      reader_.add(std::get<PolyVariant>(sources[roots.sources()[position]]), position);
    }
  }

  void evaluate(std::size_t block, std::span<B256> out) override {
    reader_.read(block * BLOCK_ROWS, 1, planes_);
    const std::uint64_t active = planes_[roots_.position(KeccakColumns::ROUND_ACTIVE)];
    // Without an active row s is the zero polynomial, and the block adds nothing.
    if (active == 0) return;
    // Residual k has to meet weight k, so the count restarts before the text runs.
    next_root_ = 0;
    KeccakText().constraints(*this);

    // Entries 0 to 63 are the rows, 64 to 127 coset 1, and 128 to 191 coset 2, which `extend`
    // derives from the first two.
    std::array<B256, DEGREE * BLOCK_ROWS> q{};
    add_weighted_bits(roots_.weights(), residual_rows_, std::span(q).first(BLOCK_ROWS));
    add_weighted_sums<B8>(roots_.weights(), residual_coset_, std::span(q).subspan(BLOCK_ROWS, BLOCK_ROWS));
    domain_.extend(q, 2);

    B256* g = &out[skip_value_region(domain_.plan(), DEGREE).start];
    // `g` runs on through cosets 1 and 2, 128 values in all, and adds to what `out` already holds.
    // The rows themselves get no output.
    for (std::size_t coset = 1; coset < DEGREE; ++coset) {
      std::array<B8, BLOCK_ROWS> s;
      extensions_[coset - 1].extend(BlockMask::from_words(active, 0), s);
      std::array<B128, BLOCK_ROWS> lifted;
      lift_block<B8>(s.data(), lifted);
      for (std::size_t v = 0; v < BLOCK_ROWS; ++v) *g++ += lifted[v] * q[coset * BLOCK_ROWS + v];
    }
  }

  [[nodiscard]] Value cell(std::size_t column) const { return extended(cell_slot(column, false)); }
  [[nodiscard]] Value next(std::size_t column) const { return extended(cell_slot(column, true)); }

  // `terms` must not be empty, as its first entry starts the total.
  [[gnu::always_inline]] static Value sum(std::span<const Value> terms) {
    Value total = terms[0];
#pragma GCC unroll 4
    for (const Value& term : terms.subspan(1)) total = total + term;
    return total;
  }

  // The selector is dropped because `evaluate` multiplies the finished sum by s once, instead of
  // each constraint.
  static Gate gate(const Value& /*selector*/) { return {}; }

  [[gnu::always_inline]] void emit_when(Gate /*gate*/, const Value& value) {
    // Root 3, for example, takes bytes 192 to 255. The buffers have room for 1600 roots, so the
    // text may emit no more than that.
    store_unaligned(&residual_coset_[next_root_ * BLOCK_ROWS], value.coset);
    residual_rows_[next_root_++] = value.rows;
  }

 private:
  [[gnu::always_inline]] Value extended(std::size_t slot) const {
    const std::uint64_t rows = planes_[roots_.positions()[slot]];
    std::array<B8, BLOCK_ROWS> values;
    extensions_[0].extend(BlockMask::from_words(rows, 0), values);
    return {load_unaligned<decltype(Value::coset)>(values.data()), rows};
  }

  const BoundRoots& roots_;
  const SkipDomain& domain_;
  const std::array<BitExtension<B8>, DEGREE - 1> extensions_{{{BLOCK_VARS, 1}, {BLOCK_VARS, 2}}};
  PlaneReader reader_;
  SecretVector<std::uint64_t> planes_;  // by position
  SecretVector<std::uint64_t> residual_rows_ = SecretVector<std::uint64_t>(KECCAK_STATE_BITS);
  SecretVector<B8> residual_coset_ = SecretVector<B8>(KECCAK_STATE_BITS * BLOCK_ROWS);
  std::size_t next_root_ = 0;
};

}  // namespace

bool KeccakSkipEvaluator::matches(std::span<const LoweredSource> sources, const SkipPlan& plan) const {
  if (plan.lane != SkipLane::B8 || plan.m != DEGREE + 1 || plan.k != BLOCK_VARS) return false;
  const auto is_bit = [&](SourceIndex source) {
    const auto* poly = std::get_if<PolyVariant>(&sources[source]);
    return poly != nullptr && is_stored_bit(*poly);
  };
  // This must come first: it makes sure that the `std::get` calls below and in the state's
  // constructor find a `PolyVariant`.
  if (!std::ranges::all_of(roots_.sources(), is_bit)) return false;

  const auto state_bit = [&](std::size_t column, bool next_row) -> const PolyVariant& {
    return std::get<PolyVariant>(sources[roots_.source(column, next_row)]);
  };
  // Column 130, for example, is bit 2 of lane 2, whose word is looked up through column 128. The
  // bit and its next-row twin must both be bit 2 of that word.
  for (std::size_t column = 0; column < KECCAK_STATE_BITS; ++column) {
    const std::size_t z = column % KECCAK_LANE_BITS;
    const auto* lane = state_bit(column - z, false).as<PolyVariant::WordBit>();
    if (lane == nullptr || lane->words.type != ColumnType::B64) return false;
    for (const bool next_row : {false, true}) {
      if (state_bit(column, next_row) != PolyVariant(PolyVariant::WordBit{lane->words, z, next_row})) return false;
    }
  }
  return true;
}

// The state keeps references to the roots and the domain, so both must outlive it.
std::unique_ptr<SkipBlockEvaluator> KeccakSkipEvaluator::prepare(std::span<const LoweredSource> sources,
                                                                 const SkipDomain& domain) const {
  return std::make_unique<KeccakSkipState>(roots_, sources, domain);
}

}  // namespace zorvek
