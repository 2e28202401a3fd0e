/*
 * Ties a chiplet's text to one table in two passes. TextSurvey runs the text without computing,
 * recording the cells it reads and counting its roots and gates; BoundRoots::bind then gives each
 * recorded cell a dense position in the source list and copies the weights of the roots. Kernels
 * later go from a column to its source through position, which checks that the cell was read.
 */
#include "chiplets/row_kernel.h"

#include <limits>

#include "base/check.h"

namespace zorvek {
namespace {

constexpr std::uint32_t UNREAD = std::numeric_limits<std::uint32_t>::max();

}  // namespace

TextSurvey::Value TextSurvey::read(std::size_t slot) {
  // Grows only to the highest slot read, so later lookups must treat a slot past the end as
  // unread.
  if (slot >= reads_.size()) reads_.resize(slot + 1);
  reads_[slot] = 1;
  return {};
}

TextSurvey::Value TextSurvey::pack(std::span<const Value> bits) {
  ZORVEK_CHECK(bits.size() <= B128::BITS, "a chiplet packs more than 128 bits");
  return {};
}

TextSurvey::Gate TextSurvey::gate(Value selector) {
  ++gates_;
  ZORVEK_CHECK(gates_ <= MAX_GATES, "a chiplet opens too many gates");
  return selector;
}

std::optional<BoundRoots> BoundRoots::bind(const KernelBinding& binding, const TextSurvey& text,
                                           RootsLeftOut left_out) {
  const std::size_t end_root = left_out.before + text.roots();
  // The count must match exactly: 5 roots in the text, with 2 left out before and 1 after, need 8
  // constraints.
  if (text.roots() == 0 || end_root + left_out.after != binding.constraints.size()) return std::nullopt;

  BoundRoots bound;
  bound.range_ = binding.terms(left_out.before, end_root);
  for (const ConstraintRange& root : binding.constraints.subspan(left_out.before, text.roots())) {
    bound.weights_.push_back(root.weight);
  }

  const std::span<const std::uint8_t> reads = text.reads();
  bound.positions_.assign(reads.size(), UNREAD);
  for (const bool next_row : {false, true}) {
    for (std::size_t column = 0; cell_slot(column, next_row) < reads.size(); ++column) {
      const std::size_t slot = cell_slot(column, next_row);
      if (reads[slot] == 0) continue;
      const std::optional<SourceIndex> source = binding.source(column, next_row);
      if (!source) return std::nullopt;
      // The position is the list's size before the push, so the first source gets 0.
      bound.positions_[slot] = static_cast<std::uint32_t>(bound.sources_.size());
      bound.sources_.push_back(*source);
    }
  }
  return bound;
}

bool BoundRoots::reads(std::size_t column, bool next_row) const {
  const std::size_t slot = cell_slot(column, next_row);
  return slot < positions_.size() && positions_[slot] != UNREAD;
}

std::uint32_t BoundRoots::position(std::size_t column, bool next_row) const {
  ZORVEK_CHECK(reads(column, next_row), "a kernel asks for a cell that its constraints do not read");
  return positions_[cell_slot(column, next_row)];
}

}  // namespace zorvek
